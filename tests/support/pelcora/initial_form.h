#pragma once
// The planner's form as it first opens: the inputs of the model's reference run, shared by the
// model's and the window's tests, the benchmark and the profile fuzzer.

#include "exposure_model.h"

namespace testfixture {

inline pelcora::TextPairs initial_form() {
    return {
        {QStringLiteral("Focal Length (mm)"), QStringLiteral("350")},
        {QStringLiteral("Barlow Multiplier"), QStringLiteral("1.0")},
        {QStringLiteral("Sensor Width (mm)"), QStringLiteral("17.7")},
        {QStringLiteral("Sensor Height (mm)"), QStringLiteral("13.4")},
        {QStringLiteral("Resolution Width (px)"), QStringLiteral("4656")},
        {QStringLiteral("Resolution Height (px)"), QStringLiteral("3522")},
        {QStringLiteral("Pixel Size (\u00b5m)"), QStringLiteral("3.8")},
        {QStringLiteral("F-Stop"), QStringLiteral("4.9")},
        {QStringLiteral("ISO"), QStringLiteral("1600")},
        {QStringLiteral("Gain"), QStringLiteral("120")},
        {QStringLiteral("Offset"), QStringLiteral("60")},
        {QStringLiteral("Filter Bandwidth"), QStringLiteral("7")},
        {QStringLiteral("Read Noise"), QStringLiteral("1.2")},
        {QStringLiteral("Throughput"), QStringLiteral("0.50")},
        {QStringLiteral("Dark Current"), QStringLiteral("0.0024")},
        {QStringLiteral("Sky Brightness Override"), QString()},
        {QStringLiteral("SNR Threshold"), QStringLiteral("5.0")},
        {QStringLiteral("Sky/Read Factor"), QStringLiteral("3.0")},
        {QStringLiteral("Camera Type"), QStringLiteral("Monochrome")},
        {QStringLiteral("Bortle"), QStringLiteral("3")},
        {QStringLiteral("Binning"), QStringLiteral("1")},
        {QStringLiteral("Filter Type"), QStringLiteral("OIII")},
        {QStringLiteral("Seeing"), QStringLiteral("2.0")},
    };
}

}  // namespace testfixture
