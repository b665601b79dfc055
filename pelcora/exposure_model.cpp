#include "exposure_model.h"

#include "text/floor_math.h"
#include "text/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <system_error>

namespace pelcora {

InputRangeError::InputRangeError(QString key_, QString must_)
    : ModelError((key_ + QStringLiteral(" ") + must_).toStdString()), key(std::move(key_)), must(std::move(must_)) {}

namespace {

using kit::text::IntegerText;
using kit::text::qfixed;

// A refused input, named with what it must be.
[[noreturn]] void refuse(Input input, const QString& must) { throw InputRangeError(key(input).toString(), must); }
[[noreturn]] void refuse(Input input, const char* must) { refuse(input, QString::fromLatin1(must)); }

[[noreturn]] void fail(const char* why) { throw ModelError(why); }

std::optional<QString> find_text(const TextPairs& inp, Input input) { return lookup(inp, key(input)); }

QString read_text(const TextPairs& inp, Input input) {
    auto text = find_text(inp, input);
    if (!text) refuse(input, "is missing.");
    return *text;
}

double to_number(const QString& text, Input input) {
    auto value = kit::text::parse_number(text);
    if (!value) refuse(input, "must be a number.");
    return *value;
}

double read_number(const TextPairs& inp, Input input) { return to_number(read_text(inp, input), input); }

// A number within its input's range, which no NaN is; a number of an input without a range (the
// throughput, which the model holds within 0 to 1) must be finite.
double in_range(double value, Input input) {
    if (const std::optional<Range>& range = field(input).range) {
        if (!range->holds(value)) refuse(input, range->must());
    } else if (!std::isfinite(value)) {
        refuse(input, "must be a finite number.");
    }
    return value;
}

double read_in_range(const TextPairs& inp, Input input) { return in_range(read_number(inp, input), input); }

IntegerText read_integer(const TextPairs& inp, Input input) {
    auto value = kit::text::parse_integer_text(read_text(inp, input));
    if (!value) refuse(input, "must be a whole number.");
    return *value;
}

// The integer as the nearest double (ties to even). An integer beyond the double range cannot
// take part in double arithmetic and fails the run, naming the input it came from.
double to_double(const IntegerText& integer, Input input) {
    double value = 0.0;
    const std::string& d = integer.digits;
    auto res = std::from_chars(d.data(), d.data() + d.size(), value);
    if (res.ec != std::errc() || res.ptr != d.data() + d.size()) refuse(input, "is too large.");
    return integer.negative ? -value : value;
}

// max(n - 1, 0) of an integer, exactly, before it turns into a double.
IntegerText less_one_at_least_zero(const IntegerText& n) {
    if (n.negative || n.digits == "0" || n.digits == "1") return {false, "0"};
    IntegerText out = n;
    std::string& d = out.digits;
    size_t i = d.size();
    while (d[--i] == '0') d[i] = '9';
    --d[i];
    if (d.size() > 1 && d[0] == '0') d.erase(0, 1);
    return out;
}

// Only small positive classes can name a table row; anything else maps to no row.
int small_class(const IntegerText& n) { return !n.negative && n.digits.size() == 1 ? n.digits[0] - '0' : 0; }

double divide(double a, double b) {
    if (b == 0.0) fail("division by zero");
    return a / b;
}

double pow10(double exponent) {
    double r = std::pow(10.0, exponent);
    if (std::isinf(r) && std::isfinite(exponent)) fail("power of ten beyond the double range");
    return r;
}

// Clamps replace the value only when the bound lies beyond it, so a NaN passes unchanged.
double at_least(double value, double bound) { return bound > value ? bound : value; }
double at_most(double value, double bound) { return bound < value ? bound : value; }

double degrees(double radians) {
    constexpr double rad_to_deg = 180.0 / std::numbers::pi;
    return rad_to_deg * radians;
}

template <typename Table, typename Key>
double table_value(const Table& table, const Key& key, double fallback) {
    for (const auto& [k, v] : table)
        if (k == key) return v;
    return fallback;
}

const QString FILTER_NONE = QStringLiteral("None");
const QString FILTER_HA = QStringLiteral("H\u03b1");
const QString FILTER_OIII = QStringLiteral("OIII");
const QString FILTER_SII = QStringLiteral("SII");

// The longest recommended sub for the filter and its bandwidth as entered (nm).
double practical_cap(const QString& filter, double bandwidth) {
    if (filter == FILTER_HA || filter == FILTER_OIII || filter == FILTER_SII) {
        for (const auto& [up_to, cap] : NARROWBAND_SUB_CAP_S)
            if (bandwidth <= up_to) return cap;
    }
    return SUB_CAP_DEFAULT_S;
}

// A figure that the panel leaves blank when it is zero, as it is when it is none.
std::optional<double> nonzero(const std::optional<double>& value) {
    return value && *value != 0.0 ? value : std::nullopt;
}

// The recommended sub as minutes and seconds, the seconds rounded ties to even.
QString minutes_seconds(double rec_exp) {
    const auto sec_i = static_cast<std::int64_t>(std::nearbyint(rec_exp));
    const std::int64_t mm = kit::text::floor_div(sec_i, std::int64_t{60});
    const std::int64_t ss = sec_i - 60 * mm;
    return QString::number(mm) + u':' + QStringLiteral("%1").arg(ss, 2, 10, QLatin1Char('0'));
}

// One figure of the results panel: its name (the row's label and the key in result files), the
// figure it shows, and its display text; a figure that is none shows `none`.
struct ResultRow {
    QStringView name;
    std::optional<double> (*figure)(const ExposureFigures& f);
    QString (*text)(double figure);
    QStringView none = {};
};

template <int Decimals>
QString fixed(double figure) {
    return qfixed(figure, Decimals);
}

// The figures in display order.
constexpr std::array RESULT_ROWS{
    ResultRow{u"Aperture (mm)", [](const ExposureFigures& f) -> std::optional<double> { return f.aper; }, fixed<2>},
    ResultRow{u"Effective Focal Length (mm)", [](const ExposureFigures& f) -> std::optional<double> { return f.fl_eff; },
              fixed<1>},
    ResultRow{u"Effective Focal Ratio", [](const ExposureFigures& f) -> std::optional<double> { return f.fratio_eff; },
              [](double v) { return QStringLiteral("f/") + qfixed(v, 2); }},
    ResultRow{u"Field of View Width (deg)", [](const ExposureFigures& f) -> std::optional<double> { return f.fov_w; },
              fixed<3>},
    ResultRow{u"Field of View Height (deg)", [](const ExposureFigures& f) -> std::optional<double> { return f.fov_h; },
              fixed<3>},
    ResultRow{u"Pixel Scale (arcsec/px)", [](const ExposureFigures& f) -> std::optional<double> { return f.pix_scale; },
              fixed<2>},
    ResultRow{u"FWHM (arcsec)", [](const ExposureFigures& f) { return nonzero(f.fwhm); }, fixed<2>},
    ResultRow{u"FWHM (px)", [](const ExposureFigures& f) { return nonzero(f.fwhm_px); }, fixed<1>},
    ResultRow{u"Sky-Limited Sub (sec)",
              [](const ExposureFigures& f) -> std::optional<double> { return f.sky_limited_exp; },
              [](double v) { return qfixed(v, v < 60.0 ? 1 : 0); }},
    ResultRow{u"Recommended Sub Exposure (sec)",
              [](const ExposureFigures& f) -> std::optional<double> { return f.rec_exp; }, fixed<0>},
    ResultRow{u"Recommended Sub Exposure (mm:ss)",
              [](const ExposureFigures& f) -> std::optional<double> { return f.rec_exp; }, minutes_seconds},
    ResultRow{u"Sky Brightness Used (mag/arcsec\u00b2)",
              [](const ExposureFigures& f) -> std::optional<double> { return f.mu_sky; }, fixed<2>},
    ResultRow{u"Limiting Mag (Visual)", [](const ExposureFigures& f) -> std::optional<double> { return f.lim_vis; },
              fixed<1>},
    ResultRow{u"Limiting Mag (Dynamic Exposure)", [](const ExposureFigures& f) { return f.lim_exp; }, fixed<1>,
              u"N/A"},
};

constexpr std::array<QStringView, RESULT_ROWS.size()> RESULT_NAMES = [] {
    std::array<QStringView, RESULT_ROWS.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = RESULT_ROWS[i].name;
    return names;
}();

}  // namespace

ExposureInputs parse_inputs(const TextPairs& inp) {
    ExposureInputs in;

    // Optics and sensor, each within what real equipment has.
    in.focal_length = read_in_range(inp, Input::FocalLength);
    in.barlow = read_in_range(inp, Input::Barlow);
    in.sensor_width = read_in_range(inp, Input::SensorWidth);
    in.sensor_height = read_in_range(inp, Input::SensorHeight);
    in.pixel_size = read_in_range(inp, Input::PixelSize);
    in.f_stop = read_in_range(inp, Input::FStop);

    // Seeing.
    const QString seeing = find_text(inp, Input::Seeing).value_or(QStringLiteral("Unknown"));
    if (seeing != u"Unknown") in.seeing = in_range(to_number(seeing, Input::Seeing), Input::Seeing);

    // Classes and types.
    in.bortle = read_integer(inp, Input::Bortle);
    const IntegerText binning = read_integer(inp, Input::Binning);
    if (binning.negative || binning.digits == "0") refuse(Input::Binning, "must be at least 1.");
    in.filter = read_text(inp, Input::FilterType);
    const QString camera = find_text(inp, Input::CameraType).value_or(QStringLiteral("Monochrome"));
    in.is_color = camera.toLower().startsWith(u"color");

    // Band width (nm): the filter's, or the broadband passband of the sensor type.
    if (in.filter != FILTER_NONE)
        in.filter_bandwidth = read_in_range(inp, Input::FilterBandwidth);
    else
        in.filter_bandwidth = in.is_color ? 100.0 : 300.0;
    in.binning = to_double(binning, Input::Binning);

    // Noise figures.
    in.read_noise = read_in_range(inp, Input::ReadNoise);
    in.throughput = read_in_range(inp, Input::Throughput);
    in.dark_current = read_in_range(inp, Input::DarkCurrent);
    const QString sky_override = find_text(inp, Input::SkyBrightnessOverride).value_or(QString());
    const QStringView measured = kit::text::trimmed(sky_override);
    // No night sky lies outside its range; a slip such as 215 for 21.5 would set the plan by the
    // dark current alone.
    if (!measured.isEmpty())
        in.sky_brightness = in_range(to_number(measured.toString(), Input::SkyBrightnessOverride), Input::SkyBrightnessOverride);
    in.snr_threshold = read_in_range(inp, Input::SnrThreshold);
    in.sky_read_factor = read_in_range(inp, Input::SkyReadFactor);
    return in;
}

ExposureFigures model_exposure(const ExposureInputs& in) {
    ExposureFigures f;
    const QString& filt = in.filter;

    // Field, scale and star size.
    f.fl_eff = in.focal_length * in.barlow;
    f.fov_w = degrees(2 * std::atan(divide(in.sensor_width, 2 * f.fl_eff)));
    f.fov_h = degrees(2 * std::atan(divide(in.sensor_height, 2 * f.fl_eff)));
    const double native_scale = divide(ARCSEC_PER_RADIAN_PER_1000 * in.pixel_size, f.fl_eff);
    f.fwhm = in.seeing;
    f.fratio_eff = in.f_stop * in.barlow;
    f.pix_scale = native_scale * in.binning;
    if (f.fwhm && *f.fwhm != 0.0 && f.pix_scale != 0.0) f.fwhm_px = divide(*f.fwhm, f.pix_scale);

    // Figures held within what a real system can have.
    f.aper = at_least(divide(in.focal_length, in.f_stop), 1e-6);
    const double read_noise = at_least(in.read_noise, 0.1);
    const double throughput = at_most(at_least(in.throughput, 0.0), 1.0);
    const double dark_current = at_least(in.dark_current, 0.0);
    const double snr_threshold = at_least(in.snr_threshold, 0.1);
    const double sky_read_factor = at_least(in.sky_read_factor, 0.1);

    // Band.
    const double lam_nm = table_value(BAND_LAMBDA_NM, filt, BAND_LAMBDA_NM_DEFAULT);
    const double f_line = table_value(BAND_FLINE, filt, BAND_FLINE_DEFAULT);
    f.lam_m = lam_nm * 1e-9;
    f.bw_m = at_least(in.filter_bandwidth, 0.1) * 1e-9;

    // Sky brightness, with the red airglow boost of a dark site in the red lines.
    f.mu_V = in.sky_brightness ? *in.sky_brightness : table_value(BORTLE_MU, small_class(in.bortle), BORTLE_MU_DEFAULT);
    const double airglow = at_most(at_least((f.mu_V - 19.0) / 2.5, 0.0), 1.0);
    if (filt == FILTER_HA || filt == FILTER_SII) f.red_boost = 0.7 * airglow;
    f.mu_sky = f.mu_V - f.red_boost;

    // Sky electron rate (band_photons: photons per second and m^2 for a unit flux density).
    const double band_photons = divide(f.bw_m, H_PLANCK * f.lam_m);
    const double fnu_sky = FNU0 * std::pow(10.0, -0.4 * f.mu_sky);
    const double photon_rate = fnu_sky * band_photons;
    const double half_d = f.aper / 1000.0 / 2.0;
    const double area_m2 = std::numbers::pi * (half_d * half_d);
    f.sky_e_s_arcsec2 = photon_rate * area_m2 * throughput;
    const double pixel_area = f.pix_scale * f.pix_scale;
    f.sky_e_s_pix = f.sky_e_s_arcsec2 * pixel_area;
    f.bg_rate = at_least(f.sky_e_s_pix + dark_current, 1e-12);

    // Sky-limited sub: background electrons of one pixel reach (k x read noise)^2.
    const double swamp = sky_read_factor * read_noise;
    f.sky_limited_exp = divide(swamp * swamp, f.bg_rate);

    // Practical cap by filter bandwidth.
    f.practical_max = practical_cap(filt, in.filter_bandwidth);
    f.rec_exp = at_most(at_least(f.sky_limited_exp, SUB_FLOOR_S), f.practical_max);

    // Visual limiting magnitude; the Bortle class counts even under a brightness override.
    f.lim_vis = (2 + 5 * std::log10(f.aper)) - 0.3 * to_double(less_one_at_least_zero(in.bortle), Input::Bortle);

    // Star footprint.
    const double fwhm_used = f.fwhm && *f.fwhm != 0.0 ? *f.fwhm : FWHM_ASSUMED_ARCSEC;
    const double sigma = at_least(fwhm_used / FWHM_PER_SIGMA, 1e-6);
    f.nea_arcsec2 = (4.0 * std::numbers::pi) * (sigma * sigma);
    f.npix_eff = at_least(divide(f.nea_arcsec2, at_least(pixel_area, 1e-12)), 1.0);

    // Signal-to-noise ratio of a point source of AB magnitude `mag` in one recommended sub.
    auto snr_for_mag = [&](double mag) {
        ++f.snr_evaluations;
        const double fnu = FNU0 * pow10(-0.4 * mag);
        const double ph_m2_s = fnu * band_photons;
        const double src_e_s = ph_m2_s * area_m2 * throughput * f_line;
        const double s = src_e_s * f.rec_exp;
        const double b = f.sky_e_s_arcsec2 * f.nea_arcsec2 * f.rec_exp;
        const double d = dark_current * f.npix_eff * f.rec_exp;
        const double rn = read_noise * read_noise * f.npix_eff;
        const double variance = at_least(s + b + d + rn, 1e-12);
        return divide(s, std::sqrt(variance));
    };

    // Limiting magnitude in one sub: bisection between -5 and 30 mag. A failure here only loses
    // this figure.
    try {
        double lo = -5.0, hi = 30.0;
        const double snr_lo = snr_for_mag(lo);
        const double snr_hi = snr_for_mag(hi);
        if (snr_hi >= snr_threshold) {
            f.lim_exp = 30.0;
        } else if (snr_lo < snr_threshold) {
            f.lim_exp = std::nullopt;
        } else {
            for (int i = 0; i < 70; ++i) {
                const double mid = (lo + hi) / 2.0;
                if (snr_for_mag(mid) >= snr_threshold)
                    lo = mid;
                else
                    hi = mid;
            }
            f.lim_exp = lo;
        }
    } catch (const ModelError&) {
        f.lim_exp = std::nullopt;
    }
    return f;
}

ExposureResults format_results(const ExposureInputs& in, const ExposureFigures& f) {
    ExposureResults out;
    const QString& filt = in.filter;

    if (f.red_boost >= 0.05)
        out.notes << QStringLiteral("Red-band airglow boost applied: -") + qfixed(f.red_boost, 2) +
                         QStringLiteral(" mag (dark-site effect, scales with SQM).");
    if (f.sky_limited_exp < SUB_FLOOR_S) {
        const QString sle = qfixed(f.sky_limited_exp, 1);
        out.notes << QStringLiteral("Sky-limited time is only ") + sle +
                         QStringLiteral("s (bright sky / low read noise); recommendation floored at 15s for "
                                        "practicality. Any sub >= ") +
                         sle + QStringLiteral("s is already sky-limited.");
    } else if (f.sky_limited_exp > f.practical_max) {
        out.notes << QStringLiteral("Sky-limited sub (") + qfixed(f.sky_limited_exp, 0) +
                         QStringLiteral("s) exceeds the practical cap; recommendation held at ") +
                         qfixed(f.practical_max, 0) + QStringLiteral("s.");
    }
    if (std::fabs(in.barlow - 1.0) > 1e-9)
        out.notes << QStringLiteral("Barlow/reducer ") + kit::text::qgeneral(in.barlow) +
                         QStringLiteral("x: effective f/") + qfixed(f.fratio_eff, 1) +
                         QStringLiteral(" drives the sky rate; aperture stays at the native ") + qfixed(f.aper, 1) +
                         QStringLiteral("mm.");
    if (filt == FILTER_NONE)
        out.notes << QStringLiteral("Broadband sky passband assumed: ") +
                         (in.is_color ? QStringLiteral("~100nm per Bayer channel (colour sensor).")
                                      : QStringLiteral("~300nm luminance (mono sensor)."));
    if (filt == FILTER_OIII || filt == FILTER_SII)
        out.notes << filt +
                         QStringLiteral(" signal is typically weaker than H\u03b1 -- plan MORE total integration "
                                        "(more subs), not necessarily longer subs.");

    // No plan has a figure that is infinite or not a number: such a run is refused, as one whose
    // inputs overflow together.
    out.values.reserve(RESULT_ROWS.size());
    for (const ResultRow& row : RESULT_ROWS) {
        const std::optional<double> figure = row.figure(f);
        if (figure && !std::isfinite(*figure)) fail("a figure beyond the double range");
        out.values.emplace_back(row.name.toString(), figure ? row.text(*figure) : row.none.toString());
    }
    return out;
}

std::span<const QStringView> result_names() { return RESULT_NAMES; }

ExposureResults compute_results(const TextPairs& inp) {
    const ExposureInputs in = parse_inputs(inp);
    return format_results(in, model_exposure(in));
}

}  // namespace pelcora
