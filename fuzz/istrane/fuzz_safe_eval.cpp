// Any text evaluates or fails with a message, in both angle modes; a finite result's text reads
// back as the same result.

#include "result_text.h"
#include "safe_eval.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const istrane::SafeEval engine;
    for (bool deg_mode : {false, true}) {
        try {
            const istrane::Value v = engine.evaluate(text, deg_mode);
            const QString shown = istrane::result_text(v);
            if (shown.isEmpty()) std::abort();
            if (!istrane::memory_line(text, shown).endsWith(QStringLiteral(" = ") + shown)) std::abort();
            const double* x = std::get_if<double>(&v);
            if (istrane::is_truth(v) || (x && !std::isfinite(*x))) continue;
            if (istrane::result_text(engine.evaluate(shown)) != shown) std::abort();
        } catch (const istrane::EvalError& e) {
            if (e.message().isEmpty()) std::abort();
        }
    }
    return 0;
}
