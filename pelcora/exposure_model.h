#pragma once
// The exposure model of the planner: pure functions from the form's input texts to the display
// texts of the results panel and the explanatory notes, in three steps (read the texts, model the
// photons, write the texts). No widget code.
//
// Photon model: AB magnitudes (3631 Jy zero point) through the band's centre wavelength and width,
// the clear aperture of the native optics and the system throughput. A Barlow or reducer scales the
// effective focal length and focal ratio, never the aperture.

#include "form_fields.h"

#include "text/number_text.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pelcora {

// What one run returns: the display texts of the results panel in display order, and zero to five
// notes.
struct ExposureResults {
    TextPairs values;
    QStringList notes;
};

// A run that cannot go through. Almost always an InputRangeError that names the input; only a run
// whose figures would be infinite or not a number fails without one, which inputs within their
// ranges never give.
// The model's functions throw nothing else.
class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A refused input: a required key absent, a text that is not a number (or not a whole number for
// the classes), a number outside its input's range (the form's table: what real equipment and real
// skies have), a throughput that is not finite, a binning below 1. `key` names the input, `must`
// says what it must be ("must be a number.", "must be from 1.0 to 100000.0.").
class InputRangeError : public ModelError {
public:
    InputRangeError(QString key, QString must);

    QString key;
    QString must;
};

// The form's texts read as the model's inputs (lengths in mm, the pixel size in micrometres, the
// bandwidth in nm, seeing in arcsec, the sky brightness in mag/arcsec^2), each within its range;
// the clamps within those ranges are the model's.
struct ExposureInputs {
    double focal_length = 0.0;
    double barlow = 1.0;
    double sensor_width = 0.0;
    double sensor_height = 0.0;
    double pixel_size = 0.0;
    double f_stop = 0.0;
    std::optional<double> seeing;  // none when "Unknown"
    kit::text::IntegerText bortle;
    double binning = 1.0;
    QString filter;
    bool is_color = false;
    double filter_bandwidth = 0.0;  // the filter's, or the sensor type's broadband passband
    double read_noise = 0.0;
    double throughput = 0.0;
    double dark_current = 0.0;
    std::optional<double> sky_brightness;  // the measured override, none when blank
    double snr_threshold = 0.0;
    double sky_read_factor = 0.0;
};

// The figures of one run behind the display texts (units as in the results panel: mm, degrees,
// arcsec, metres for the band, e-/s, seconds, magnitudes).
struct ExposureFigures {
    double fl_eff = 0.0;
    double fov_w = 0.0;
    double fov_h = 0.0;
    double pix_scale = 0.0;
    double aper = 0.0;
    double fratio_eff = 0.0;
    std::optional<double> fwhm;
    std::optional<double> fwhm_px;
    double lam_m = 0.0;
    double bw_m = 0.0;
    double mu_V = 0.0;
    double red_boost = 0.0;  // the airglow brightening of the red lines, in magnitudes
    double mu_sky = 0.0;
    double sky_e_s_arcsec2 = 0.0;
    double sky_e_s_pix = 0.0;
    double bg_rate = 0.0;
    double sky_limited_exp = 0.0;
    double practical_max = 0.0;
    double rec_exp = 0.0;
    double lim_vis = 0.0;
    double nea_arcsec2 = 0.0;
    double npix_eff = 0.0;
    std::optional<double> lim_exp;
    int snr_evaluations = 0;  // calls of snr_for_mag in the limiting-magnitude search
};

// The three steps of a run, each throwing ModelError on a bad input: reading the texts, the
// photon model, and the display texts with the notes.
ExposureInputs parse_inputs(const TextPairs& inp);
ExposureFigures model_exposure(const ExposureInputs& in);
ExposureResults format_results(const ExposureInputs& in, const ExposureFigures& figures);

// One run of the model: the three steps in turn.
ExposureResults compute_results(const TextPairs& inp);

// Physical constants.
inline constexpr double H_PLANCK = 6.62607015e-34;  // J s
inline constexpr double JY = 1e-26;                 // W m^-2 Hz^-1
inline constexpr double FNU0 = 3631.0 * JY;         // AB zero-point flux density

// Band centre (nm) and relative emission-line signal by filter text; unlisted filters use the
// defaults.
inline constexpr std::array<std::pair<QStringView, double>, 4> BAND_LAMBDA_NM{{
    {u"None", 550.0},
    {u"H\u03b1", 656.3},
    {u"OIII", 500.7},
    {u"SII", 672.4},
}};
inline constexpr double BAND_LAMBDA_NM_DEFAULT = 550.0;

inline constexpr std::array<std::pair<QStringView, double>, 4> BAND_FLINE{{
    {u"None", 1.0},
    {u"H\u03b1", 1.0},
    {u"OIII", 0.55},
    {u"SII", 0.45},
}};
inline constexpr double BAND_FLINE_DEFAULT = 1.0;

// Sky brightness (mag/arcsec^2) by Bortle class; other classes use the default.
inline constexpr std::array<std::pair<int, double>, 9> BORTLE_MU{{
    {1, 21.9}, {2, 21.7}, {3, 21.5}, {4, 20.9}, {5, 19.9}, {6, 18.9}, {7, 18.3}, {8, 17.7}, {9, 17.3},
}};
inline constexpr double BORTLE_MU_DEFAULT = 20.1;

// Arcseconds per radian over 1000, rounded as the model has always had it: the pixel size in
// micrometres over the focal length in millimetres, times this, is the pixel scale in arcsec.
inline constexpr double ARCSEC_PER_RADIAN_PER_1000 = 206.265;

// A star's full width at half maximum over the sigma of its Gaussian profile, as the model has
// always had it (not 2.35482), and the width assumed when the seeing is unknown (arcsec).
inline constexpr double FWHM_PER_SIGMA = 2.355;
inline constexpr double FWHM_ASSUMED_ARCSEC = 2.5;

// The recommended sub (s) is never shorter than the floor, and never longer than the practical cap:
// a narrowband filter up to each bandwidth (nm) allows the longer cap beside it; wider ones, and
// every other filter, the default.
inline constexpr double SUB_FLOOR_S = 15.0;
inline constexpr std::array<std::pair<double, double>, 3> NARROWBAND_SUB_CAP_S{{
    {3.0, 1200.0},
    {5.0, 900.0},
    {7.0, 750.0},
}};
inline constexpr double SUB_CAP_DEFAULT_S = 600.0;

// The names of the display texts, in display order: the rows of the results panel and the keys
// of result files.
std::span<const QStringView> result_names();

}  // namespace pelcora
