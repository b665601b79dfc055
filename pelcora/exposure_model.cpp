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

std::optional<QString> lookup(const TextPairs& pairs, QStringView key) {
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
        if (it->first == key) return it->second;
    return std::nullopt;
}

namespace {

using kit::text::IntegerText;
using kit::text::qfixed;

[[noreturn]] void fail(QStringView key, const char* why) {
    throw ModelError((key.toString() + QStringLiteral(": ") + QLatin1String(why)).toStdString());
}

[[noreturn]] void fail(const char* why) { throw ModelError(why); }

QString read_text(const TextPairs& inp, QStringView key) {
    auto text = lookup(inp, key);
    if (!text) fail(key, "missing");
    return *text;
}

double to_number(const QString& text, QStringView key) {
    auto value = kit::text::parse_number(text);
    if (!value) fail(key, "not a number");
    return *value;
}

double read_number(const TextPairs& inp, QStringView key) { return to_number(read_text(inp, key), key); }

// NaN and the infinities are numbers to the grammar but no value of a real input.
double finite(double value, QStringView key) {
    if (!std::isfinite(value)) throw InputRangeError(key.toString(), QStringLiteral("must be a finite number."));
    return value;
}

double positive(double value, QStringView key) {
    if (!(finite(value, key) > 0.0)) throw InputRangeError(key.toString(), QStringLiteral("must be greater than 0."));
    return value;
}

double read_finite(const TextPairs& inp, QStringView key) { return finite(read_number(inp, key), key); }
double read_positive(const TextPairs& inp, QStringView key) { return positive(read_number(inp, key), key); }

IntegerText read_integer(const TextPairs& inp, QStringView key) {
    auto value = kit::text::parse_integer_text(read_text(inp, key));
    if (!value) fail(key, "not an integer");
    return *value;
}

// The integer as the nearest double (ties to even). An integer beyond the double range cannot
// take part in double arithmetic and fails the run.
double to_double(const IntegerText& integer) {
    double value = 0.0;
    const std::string& d = integer.digits;
    auto res = std::from_chars(d.data(), d.data() + d.size(), value);
    if (res.ec != std::errc() || res.ptr != d.data() + d.size()) fail("integer beyond the double range");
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

QString trimmed(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && kit::text::is_space(text[b].unicode())) ++b;
    while (e > b && kit::text::is_space(text[e - 1].unicode())) --e;
    return text.mid(b, e - b);
}

const QString FILTER_NONE = QStringLiteral("None");
const QString FILTER_HA = QStringLiteral("H\u03b1");
const QString FILTER_OIII = QStringLiteral("OIII");
const QString FILTER_SII = QStringLiteral("SII");

}  // namespace

ExposureResults compute_results(const TextPairs& inp, ExposureTrace* trace) {
    ExposureTrace local;
    ExposureTrace& q = trace ? *trace : local;
    q = ExposureTrace{};

    // Optics and sensor.
    const double fl = read_positive(inp, u"Focal Length (mm)");
    const double bar = read_positive(inp, u"Barlow Multiplier");
    q.fl_eff = fl * bar;
    const double sw = read_positive(inp, u"Sensor Width (mm)");
    const double sh = read_positive(inp, u"Sensor Height (mm)");
    const double ps = read_positive(inp, u"Pixel Size (\u00b5m)");
    const double fstop = read_positive(inp, u"F-Stop");
    q.fov_w = degrees(2 * std::atan(divide(sw, 2 * q.fl_eff)));
    q.fov_h = degrees(2 * std::atan(divide(sh, 2 * q.fl_eff)));
    const double native_scale = divide(206.265 * ps, q.fl_eff);

    // Seeing.
    const QString seeing = lookup(inp, u"Seeing").value_or(QStringLiteral("Unknown"));
    if (seeing != u"Unknown") q.fwhm = positive(to_number(seeing, u"Seeing"), u"Seeing");

    // Aperture and focal ratio.
    q.aper = divide(fl, fstop);
    q.fratio_eff = fstop * bar;

    // Classes and types.
    const IntegerText bortle = read_integer(inp, u"Bortle");
    const IntegerText binning = read_integer(inp, u"Binning");
    if (binning.negative || binning.digits == "0")
        throw InputRangeError(QStringLiteral("Binning"), QStringLiteral("must be at least 1."));
    const QString filt = read_text(inp, u"Filter Type");
    const QString cam_type = lookup(inp, u"Camera Type").value_or(QStringLiteral("Monochrome"));
    const bool is_color = cam_type.toLower().startsWith(u"color");

    // Band width (nm).
    double filter_bw;
    if (filt != FILTER_NONE)
        filter_bw = read_positive(inp, u"Filter Bandwidth");
    else
        filter_bw = is_color ? 100.0 : 300.0;

    // Binning and star size.
    q.pix_scale = native_scale * to_double(binning);
    if (q.fwhm && *q.fwhm != 0.0 && q.pix_scale != 0.0) q.fwhm_px = divide(*q.fwhm, q.pix_scale);

    // Noise figures.
    double read_noise = read_finite(inp, u"Read Noise");
    double throughput = read_finite(inp, u"Throughput");
    double dark_current = read_finite(inp, u"Dark Current");
    const QString mu_override = trimmed(lookup(inp, u"Sky Brightness Override").value_or(QString()));
    std::optional<double> mu_given;
    if (!mu_override.isEmpty())
        mu_given = finite(to_number(mu_override, u"Sky Brightness Override"), u"Sky Brightness Override");
    double snr_thresh = read_finite(inp, u"SNR Threshold");
    double sky_read_factor = read_finite(inp, u"Sky/Read Factor");
    q.aper = at_least(q.aper, 1e-6);
    read_noise = at_least(read_noise, 0.1);
    throughput = at_most(at_least(throughput, 0.0), 1.0);
    dark_current = at_least(dark_current, 0.0);
    snr_thresh = at_least(snr_thresh, 0.1);
    sky_read_factor = at_least(sky_read_factor, 0.1);
    ExposureResults out;

    // Band.
    const double lam_nm = table_value(BAND_LAMBDA_NM, filt, BAND_LAMBDA_NM_DEFAULT);
    const double f_line = table_value(BAND_FLINE, filt, BAND_FLINE_DEFAULT);
    q.lam_m = lam_nm * 1e-9;
    q.bw_m = at_least(filter_bw, 0.1) * 1e-9;

    // Sky brightness, with the red airglow boost of a dark site in the red lines.
    q.mu_V = mu_given ? *mu_given : table_value(BORTLE_MU, small_class(bortle), BORTLE_MU_DEFAULT);
    const double airglow = at_most(at_least((q.mu_V - 19.0) / 2.5, 0.0), 1.0);
    if (filt == FILTER_HA || filt == FILTER_SII) {
        const double red_boost = 0.7 * airglow;
        q.mu_sky = q.mu_V - red_boost;
        if (red_boost >= 0.05)
            out.notes << QStringLiteral("Red-band airglow boost applied: -") + qfixed(red_boost, 2) +
                             QStringLiteral(" mag (dark-site effect, scales with SQM).");
    } else {
        q.mu_sky = q.mu_V;
    }

    // Sky electron rate (band_photons: photons per second and m^2 for a unit flux density).
    const double band_photons = divide(q.bw_m, H_PLANCK * q.lam_m);
    const double fnu_sky = FNU0 * pow10(-0.4 * q.mu_sky);
    const double photon_rate = fnu_sky * band_photons;
    const double d_m = q.aper / 1000.0;
    const double half_d = d_m / 2.0;
    const double area_m2 = std::numbers::pi * (half_d * half_d);
    q.sky_e_s_arcsec2 = photon_rate * area_m2 * throughput;
    const double pixel_area = q.pix_scale * q.pix_scale;
    q.sky_e_s_pix = q.sky_e_s_arcsec2 * pixel_area;
    q.bg_rate = at_least(q.sky_e_s_pix + dark_current, 1e-12);

    // Sky-limited sub: background electrons of one pixel reach (k x read noise)^2.
    const double swamp = sky_read_factor * read_noise;
    q.sky_limited_exp = divide(swamp * swamp, q.bg_rate);

    // Practical cap by filter bandwidth.
    if (filt == FILTER_HA || filt == FILTER_OIII || filt == FILTER_SII) {
        if (filter_bw <= 3.0)
            q.practical_max = 1200.0;
        else if (filter_bw <= 5.0)
            q.practical_max = 900.0;
        else if (filter_bw <= 7.0)
            q.practical_max = 750.0;
        else
            q.practical_max = 600.0;
    } else {
        q.practical_max = 600.0;
    }

    // Recommendation.
    q.rec_exp = at_most(at_least(q.sky_limited_exp, 15.0), q.practical_max);
    if (q.sky_limited_exp < 15.0) {
        const QString sle = qfixed(q.sky_limited_exp, 1);
        out.notes << QStringLiteral("Sky-limited time is only ") + sle +
                         QStringLiteral("s (bright sky / low read noise); recommendation floored at 15s for "
                                        "practicality. Any sub >= ") +
                         sle + QStringLiteral("s is already sky-limited.");
    } else if (q.sky_limited_exp > q.practical_max) {
        out.notes << QStringLiteral("Sky-limited sub (") + qfixed(q.sky_limited_exp, 0) +
                         QStringLiteral("s) exceeds the practical cap; recommendation held at ") +
                         qfixed(q.practical_max, 0) + QStringLiteral("s.");
    }

    if (std::fabs(bar - 1.0) > 1e-9)
        out.notes << QStringLiteral("Barlow/reducer ") + kit::text::qgeneral(bar) + QStringLiteral("x: effective f/") +
                         qfixed(q.fratio_eff, 1) +
                         QStringLiteral(" drives the sky rate; aperture stays at the native ") + qfixed(q.aper, 1) +
                         QStringLiteral("mm.");

    if (filt == FILTER_NONE)
        out.notes << QStringLiteral("Broadband sky passband assumed: ") +
                         (is_color ? QStringLiteral("~100nm per Bayer channel (colour sensor).")
                                   : QStringLiteral("~300nm luminance (mono sensor)."));

    // Visual limiting magnitude; the Bortle class counts even under a brightness override.
    q.lim_vis = (2 + 5 * std::log10(q.aper)) - 0.3 * to_double(less_one_at_least_zero(bortle));

    // Star footprint.
    const double fwhm_used = q.fwhm && *q.fwhm != 0.0 ? *q.fwhm : 2.5;
    const double sigma = at_least(fwhm_used / 2.355, 1e-6);
    q.nea_arcsec2 = (4.0 * std::numbers::pi) * (sigma * sigma);
    q.npix_eff = at_least(divide(q.nea_arcsec2, at_least(pixel_area, 1e-12)), 1.0);

    // Signal-to-noise ratio of a point source of AB magnitude `mag` in one recommended sub.
    auto snr_for_mag = [&](double mag) {
        ++q.snr_evaluations;
        const double fnu = FNU0 * pow10(-0.4 * mag);
        const double ph_m2_s = fnu * band_photons;
        const double src_e_s = ph_m2_s * area_m2 * throughput * f_line;
        const double s = src_e_s * q.rec_exp;
        const double b = q.sky_e_s_arcsec2 * q.nea_arcsec2 * q.rec_exp;
        const double d = dark_current * q.npix_eff * q.rec_exp;
        const double rn = read_noise * read_noise * q.npix_eff;
        const double variance = at_least(s + b + d + rn, 1e-12);
        return divide(s, std::sqrt(variance));
    };

    // Limiting magnitude in one sub: bisection between -5 and 30 mag. A failure here only loses
    // this figure.
    try {
        double lo = -5.0, hi = 30.0;
        const double snr_lo = snr_for_mag(lo);
        const double snr_hi = snr_for_mag(hi);
        if (snr_hi >= snr_thresh) {
            q.lim_exp = 30.0;
        } else if (snr_lo < snr_thresh) {
            q.lim_exp = std::nullopt;
        } else {
            for (int i = 0; i < 70; ++i) {
                const double mid = (lo + hi) / 2.0;
                if (snr_for_mag(mid) >= snr_thresh)
                    lo = mid;
                else
                    hi = mid;
            }
            q.lim_exp = lo;
        }
    } catch (const ModelError&) {
        q.lim_exp = std::nullopt;
    }

    if (filt == FILTER_OIII || filt == FILTER_SII)
        out.notes << filt +
                         QStringLiteral(" signal is typically weaker than H\u03b1 -- plan MORE total integration "
                                        "(more subs), not necessarily longer subs.");

    // Minutes and seconds, ties to even.
    const double sec_rounded = std::nearbyint(q.rec_exp);
    if (!std::isfinite(sec_rounded)) fail("recommended sub is not a number");
    const auto sec_i = static_cast<std::int64_t>(sec_rounded);
    const std::int64_t mm = kit::text::floor_div(sec_i, std::int64_t{60});
    const std::int64_t ss = sec_i - 60 * mm;

    auto optional_text = [](const std::optional<double>& v, int decimals) {
        return v && *v != 0.0 ? qfixed(*v, decimals) : QString();
    };
    const QString texts[RESULT_NAMES.size()] = {
        qfixed(q.aper, 2),
        qfixed(q.fl_eff, 1),
        QStringLiteral("f/") + qfixed(q.fratio_eff, 2),
        qfixed(q.fov_w, 3),
        qfixed(q.fov_h, 3),
        qfixed(q.pix_scale, 2),
        optional_text(q.fwhm, 2),
        optional_text(q.fwhm_px, 1),
        qfixed(q.sky_limited_exp, q.sky_limited_exp < 60.0 ? 1 : 0),
        qfixed(q.rec_exp, 0),
        QString::number(mm) + u':' + QStringLiteral("%1").arg(ss, 2, 10, QLatin1Char('0')),
        qfixed(q.mu_sky, 2),
        qfixed(q.lim_vis, 1),
        q.lim_exp ? qfixed(*q.lim_exp, 1) : QStringLiteral("N/A"),
    };
    out.values.reserve(RESULT_NAMES.size());
    for (size_t i = 0; i < RESULT_NAMES.size(); ++i) out.values.emplace_back(RESULT_NAMES[i].toString(), texts[i]);
    return out;
}

}  // namespace pelcora
