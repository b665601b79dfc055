#pragma once
// The planner's inputs in one table: for each, the key the model reads it under and profiles and
// result files file it under, the form's label, its first text and whether it is typed or chosen
// from a list. The form, the model's lookups, the order of the files and the form as it first opens
// are all made from it. No widget code.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pelcora {

// An ordered mapping of key texts to value texts. Lookups take the last entry of a key, as a mapping
// built by assigning the pairs in order would hold it.
using TextPairs = std::vector<std::pair<QString, QString>>;

// The value of `key`, or nothing when the key is absent.
std::optional<QString> lookup(const TextPairs& pairs, QStringView key);

// Every input, in the order the form shows them; the model names an input by its enumerator.
enum class Input {
    FocalLength,
    Barlow,
    SensorWidth,
    SensorHeight,
    ResolutionWidth,
    ResolutionHeight,
    PixelSize,
    FStop,
    CameraType,
    Iso,
    Gain,
    Offset,
    Bortle,
    Binning,
    FilterType,
    FilterBandwidth,
    Seeing,
    ReadNoise,
    Throughput,
    DarkCurrent,
    SkyBrightnessOverride,
    SnrThreshold,
    SkyReadFactor,
    Count  // how many there are; not an input
};
inline constexpr std::size_t INPUT_COUNT = std::size_t(Input::Count);

// The form's groups of inputs: "Telescope & Sensor", "Camera & Sky Parameters".
enum class FormGroup { Telescope, Sky };

// The items of the choices, in their order.
inline constexpr QStringView camera_items[] = {u"Color (Bayer)", u"Monochrome"};
inline constexpr QStringView bortle_items[] = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"};
inline constexpr QStringView binning_items[] = {u"1", u"2", u"3", u"4"};
inline constexpr QStringView filter_items[] = {u"None", u"H\u03b1", u"OIII", u"SII"};
// "Unknown", then 0.5 to 10.0 in steps of 0.5, each with one decimal at least.
inline constexpr QStringView seeing_items[] = {u"Unknown", u"0.5", u"1.0", u"1.5", u"2.0", u"2.5", u"3.0",
                                               u"3.5",     u"4.0", u"4.5", u"5.0", u"5.5", u"6.0", u"6.5",
                                               u"7.0",     u"7.5", u"8.0", u"8.5", u"9.0", u"9.5", u"10.0"};

// The values an input may take, both ends included: the widest that real equipment (or a real sky)
// has. Outside it an input is refused with what it must be.
struct Range {
    double from;
    double to;

    constexpr bool holds(double value) const { return value >= from && value <= to; }  // NaN: never
    QString must() const;  // "must be from 1.0 to 100000.0."
};

struct FormField {
    Input input;
    FormGroup group;
    QStringView key;    // the model's key, and the member's key in profiles and result files
    QStringView label = {};  // the form's label without its colon, where it is not the key itself
    QStringView def;    // the first text; a choice whose items lack it starts at its first item
    std::span<const QStringView> items = {};  // a choice's items; a typed field has none
    QStringView tip = {};
    std::optional<Range> range = {};  // a number the model reads and holds to this range

    constexpr bool is_choice() const { return !items.empty(); }
    constexpr QStringView shown_label() const { return label.isEmpty() ? key : label; }
    QStringList item_texts() const;
};

// Each row stands at its input's place: a row missing, out of order or one too many does not compile.
inline constexpr std::array<FormField, INPUT_COUNT> FORM_FIELDS{{
    {.input = Input::FocalLength, .group = FormGroup::Telescope, .key = u"Focal Length (mm)", .def = u"350",
     .tip = u"Effective focal length of your optical setup (mm).",
     .range = Range{1.0, 100000.0}},
    {.input = Input::Barlow, .group = FormGroup::Telescope, .key = u"Barlow Multiplier", .def = u"1.0",
     .tip = u"Barlow (>1) or reducer (<1) factor R. Scales focal length and f-ratio; the physical aperture is "
            u"unchanged.",
     .range = Range{0.1, 10.0}},
    {.input = Input::SensorWidth, .group = FormGroup::Telescope, .key = u"Sensor Width (mm)", .def = u"17.7",
     .tip = u"Physical sensor width (mm).", .range = Range{1.0, 150.0}},
    {.input = Input::SensorHeight, .group = FormGroup::Telescope, .key = u"Sensor Height (mm)", .def = u"13.4",
     .tip = u"Physical sensor height (mm).", .range = Range{1.0, 150.0}},
    {.input = Input::ResolutionWidth, .group = FormGroup::Telescope, .key = u"Resolution Width (px)", .def = u"4656",
     .tip = u"Sensor pixel columns."},
    {.input = Input::ResolutionHeight, .group = FormGroup::Telescope, .key = u"Resolution Height (px)",
     .def = u"3522", .tip = u"Sensor pixel rows."},
    {.input = Input::PixelSize, .group = FormGroup::Telescope, .key = u"Pixel Size (\u00b5m)", .def = u"3.8",
     .tip = u"Physical pixel pitch (micrometres).", .range = Range{0.5, 50.0}},
    {.input = Input::FStop, .group = FormGroup::Telescope, .key = u"F-Stop", .def = u"4.9",
     .tip = u"NATIVE focal ratio (f-number), without Barlow/reducer. Aperture = Focal Length / F-Stop; effective "
            u"f-ratio = R x F-Stop.",
     .range = Range{0.5, 100.0}},

    {.input = Input::CameraType, .group = FormGroup::Sky, .key = u"Camera Type", .def = u"Monochrome",
     .items = camera_items,
     .tip = u"Sensor type. Mono enables Gain/Offset; Color enables ISO. Also sets the broadband (Filter=None) sky "
            u"passband: ~100nm per Bayer channel vs ~300nm mono luminance."},
    {.input = Input::Iso, .group = FormGroup::Sky, .key = u"ISO", .label = u"ISO (Color)", .def = u"1600",
     .tip = u"Colour-sensor ISO (color cameras only)."},
    {.input = Input::Gain, .group = FormGroup::Sky, .key = u"Gain", .label = u"Gain (Mono)", .def = u"120",
     .tip = u"Mono-sensor gain (mono cameras only)."},
    {.input = Input::Offset, .group = FormGroup::Sky, .key = u"Offset", .label = u"Offset (Mono)", .def = u"60",
     .tip = u"Mono-sensor offset (mono cameras only)."},
    {.input = Input::Bortle, .group = FormGroup::Sky, .key = u"Bortle", .label = u"Bortle Scale", .def = u"3",
     .items = bortle_items, .tip = u"Sky-quality class (1 darkest .. 9 inner city)."},
    {.input = Input::Binning, .group = FormGroup::Sky, .key = u"Binning", .def = u"1", .items = binning_items,
     .tip = u"NxN pixel binning (affects pixel scale + sky/px)."},
    {.input = Input::FilterType, .group = FormGroup::Sky, .key = u"Filter Type", .def = u"OIII",
     .items = filter_items,
     .tip = u"Narrowband filters set the band wavelength + practical sub caps. OIII/SII usually need MORE total "
            u"integration than H\u03b1, not longer subs."},
    {.input = Input::FilterBandwidth, .group = FormGroup::Sky, .key = u"Filter Bandwidth",
     .label = u"Filter Bandwidth (nm)", .def = u"7", .tip = u"Narrowband filter FWHM bandwidth (nm).",
     .range = Range{0.1, 300.0}},
    {.input = Input::Seeing, .group = FormGroup::Sky, .key = u"Seeing", .label = u"Seeing (arcsec)", .def = u"2.0",
     .items = seeing_items, .tip = u"Atmospheric FWHM (arcsec). Sets FWHM(px) + limiting mag.",
     .range = Range{0.1, 20.0}},
    {.input = Input::ReadNoise, .group = FormGroup::Sky, .key = u"Read Noise", .label = u"Read Noise (e- RMS)",
     .def = u"1.2", .tip = u"Camera read noise (e- RMS) at the chosen gain/ISO. ~0.8-2.0 cooled CMOS, 2-5 DSLR.",
     .range = Range{0.0, 100.0}},
    {.input = Input::Throughput, .group = FormGroup::Sky, .key = u"Throughput", .label = u"Throughput (0-1)",
     .def = u"0.50", .tip = u"End-to-end system throughput (optics x QE x filter)."},
    {.input = Input::DarkCurrent, .group = FormGroup::Sky, .key = u"Dark Current",
     .label = u"Dark Current (e-/s/pix)", .def = u"0.0024",
     .tip = u"Dark current per pixel (strongly temperature dependent).", .range = Range{0.0, 1000.0}},
    {.input = Input::SkyBrightnessOverride, .group = FormGroup::Sky, .key = u"Sky Brightness Override",
     .label = u"Sky Brightness Override (mag/arcsec\u00b2)", .def = u"",
     .tip = u"Optional measured SQM (mag/arcsec\u00b2). Blank = estimate from Bortle.",
     .range = Range{10.0, 25.0}},
    {.input = Input::SnrThreshold, .group = FormGroup::Sky, .key = u"SNR Threshold",
     .label = u"SNR Threshold (Lim Mag)", .def = u"5.0",
     .tip = u"Detection SNR for limiting magnitude. 3 = lenient, 5 = standard.",
     .range = Range{0.1, 1000.0}},
    {.input = Input::SkyReadFactor, .group = FormGroup::Sky, .key = u"Sky/Read Factor",
     .label = u"Sky/Read Noise Factor", .def = u"3.0",
     .tip = u"Sets sky shot-noise = k x read noise per pixel. k=3 => ~5% noise penalty (rule of thumb). Higher k = "
            u"longer subs / lower penalty. Typical 3-5.",
     .range = Range{0.1, 100.0}},
}};

constexpr bool rows_stand_at_their_inputs() {
    for (std::size_t i = 0; i < FORM_FIELDS.size(); ++i)
        if (FORM_FIELDS[i].input != Input(i) || FORM_FIELDS[i].key.isEmpty()) return false;
    return true;
}
static_assert(rows_stand_at_their_inputs(), "FORM_FIELDS needs one row for each Input, in the order of Input");

constexpr const FormField& field(Input input) { return FORM_FIELDS[std::size_t(input)]; }
constexpr QStringView key(Input input) { return field(input).key; }

// The row filed under `key`, or none.
const FormField* field_with_key(QStringView key);

// The order the form gathers its inputs in, and profiles and result files write them: the typed
// fields in form order, then the choices in form order.
constexpr std::array<Input, INPUT_COUNT> gathered_order() {
    std::array<Input, INPUT_COUNT> order{};
    std::size_t n = 0;
    for (bool choices : {false, true})
        for (const FormField& f : FORM_FIELDS)
            if (f.is_choice() == choices) order[n++] = f.input;
    return order;
}
inline constexpr std::array<Input, INPUT_COUNT> GATHERED_INPUTS = gathered_order();

// The form as it first opens, gathered: every input's key with its first text.
TextPairs form_defaults();

}  // namespace pelcora
