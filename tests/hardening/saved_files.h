#pragma once
// The three files the kill test saves over and over: vondrel's settings file, a pelcora profile and a
// pelcora result file, each written through the program's own saving code. Every generation of a
// file has its own bytes, with "generation=<n>;" near the start and a length that changes from one
// generation to the next, so a partly written file never passes for a whole one.

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace hardening {

struct SavedFile {
    const char* relative_path;                   // inside the saver's folder
    QByteArray (*bytes)(qint64 generation);      // the whole file of that generation
};

QByteArray settings_bytes(qint64 generation);
QByteArray profile_file_bytes(qint64 generation);
QByteArray result_bytes(qint64 generation);

inline constexpr std::array<SavedFile, 3> SAVED_FILES{{
    {"vondrel_config.json", &settings_bytes},
    {"profiles/Night.json", &profile_file_bytes},
    {"results/vesk_20261215.csv", &result_bytes},
}};

// Saves generation `generation` of SAVED_FILES[index] under `folder` (creating its folder) through the
// program's saving code. False when the save failed.
bool save_file(const QString& folder, std::size_t index, qint64 generation);

// All three files of one generation.
bool save_generation(const QString& folder, qint64 generation);

// The generation a file's bytes name, or none when there is no marker.
std::optional<qint64> generation_of(const QByteArray& bytes);

}  // namespace hardening
