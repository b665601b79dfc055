// Any bytes as a profile file: it loads or fails with a reason. A loaded profile's members, shown as
// field texts over the planner's first form, run through the model or give a ModelError; saving
// them as a profile and loading that again gives the same texts, or the save is refused as too long.

#include "exposure_model.h"
#include "support/pelcora/initial_form.h"
#include "profiles.h"

#include "io/atomic_file.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Night.json"));
    if (!kit::io::write_atomic(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) std::abort();
    const auto read = pelcora::read_profile(path);
    if (!read) {
        if (read.error().isEmpty()) std::abort();
        return 0;
    }
    pelcora::TextPairs form = testfixture::initial_form();
    QString notes;
    for (auto& [key, field] : form) {
        auto it = read->find(key.toStdString());
        if (it != read->end()) field = pelcora::value_as_text(*it);
    }
    if (auto it = read->find("Notes"); it != read->end()) notes = pelcora::value_as_text(*it);
    try {
        const pelcora::ExposureResults results = pelcora::compute_results(form);
        if (results.values.size() != pelcora::result_names().size()) std::abort();
    } catch (const pelcora::ModelError&) {
    }
    // A profile too large to be loaded again is not saved, and says which text is too long.
    const auto bytes = pelcora::profile_file_bytes(form, notes);
    if (!bytes) {
        if (!bytes.error().contains(QStringLiteral(" too long ("))) std::abort();
        return 0;
    }
    if (!kit::io::write_atomic(path, *bytes)) std::abort();
    const auto again = pelcora::read_profile(path);
    if (!again) std::abort();
    for (const auto& [key, field] : form) {
        auto it = again->find(key.toStdString());
        if (it == again->end() || pelcora::value_as_text(*it) != field) std::abort();
    }
    return 0;
}
