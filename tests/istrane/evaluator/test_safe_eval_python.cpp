// Differential test: for expressions inside the grammar the evaluator shares with CPython, the
// value, its kind and its text must agree with Python's eval and repr. Python runs as a child
// process with a function table written the same way; the test skips when python3 is missing.
//
// One deliberate difference: a zero base with the exponent -inf fails here like any other negative
// exponent, where CPython (3.11 on) gives inf, for ** and math.pow alike. The Python table's pow
// applies the calculator's rule; 0 ** -inf with the operator is left to the table test, and the
// generator never makes an infinite exponent for **.

#include "result_text.h"
#include "safe_eval.h"

#include "kit/text/number_text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <random>

using istrane::EvalError;
using istrane::SafeEval;
using istrane::Value;

namespace {

// Prints the names it knows ("names pi sin ..."), then reads one JSON list of expressions per line
// (the first element the angle mode) and prints, for each expression, "ok <kind> <repr> <shown
// text>" or "error".
const char* PYTHON = R"PY(
import ast, json, math, sys
sys.setrecursionlimit(20000)

def table(deg):
    def trig(f):
        return (lambda x: f(math.radians(x))) if deg else (lambda x: f(x))
    def inverse(f):
        return (lambda x: math.degrees(f(x))) if deg else (lambda x: f(x))
    def power(x, y):
        if x == 0 and y < 0:
            raise ValueError("zero to a negative power")
        return math.pow(x, y)
    def fact(n):
        if not n >= 0 or n != int(n):
            raise ValueError("fact")
        return math.factorial(int(n))
    return {"sin": trig(math.sin), "cos": trig(math.cos), "tan": trig(math.tan),
            "asin": inverse(math.asin), "acos": inverse(math.acos), "atan": inverse(math.atan),
            "sqrt": math.sqrt, "ln": math.log, "log": lambda x: math.log10(x),
            "log10": lambda x: math.log10(x), "exp": lambda x: math.e ** x, "pow": power,
            "abs": abs, "fact": fact, "pi": math.pi, "e": math.e}

def shown(v):
    if isinstance(v, bool):
        return repr(v)
    if isinstance(v, int):
        return str(v)
    if math.isfinite(v) and v == math.floor(v):
        return str(int(v))
    return repr(v)

# The calculator has no complex numbers: a power that would give one fails there, also where a
# later abs() would make a real of it again.
def real_pow(x, y):
    r = x ** y
    if isinstance(r, complex):
        raise ValueError("complex result")
    return r

class RealPowers(ast.NodeTransformer):
    def visit_BinOp(self, node):
        self.generic_visit(node)
        if isinstance(node.op, ast.Pow):
            return ast.copy_location(ast.Call(ast.Name("_real_pow", ast.Load()), [node.left, node.right], []), node)
        return node

print("names " + " ".join(sorted(table(False))))
out = []
for line in sys.stdin:
    batch = json.loads(line)
    names = table(batch[0])
    for expr in batch[1:]:
        try:
            v = eval(compile(ast.fix_missing_locations(RealPowers().visit(ast.parse(expr, mode="eval"))), "<expr>", "eval"),
                     {"__builtins__": {}, "_real_pow": real_pow}, dict(names))
            if isinstance(v, bool):
                kind = "bool"
            elif isinstance(v, int):
                kind = "int"
            elif isinstance(v, float):
                kind = "real"
            else:
                raise TypeError("not a number")
            out.append("ok %s %s %s" % (kind, repr(v), shown(v)))
        except Exception:
            out.append("error")
sys.stdout.write("\n".join(out) + "\n")
)PY";

// Random expressions of the shared grammar whose values stay small enough for both sides.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    QString expression(int depth) {
        QString s = term(depth);
        const int n = pick(0, 2);
        for (int k = 0; k < n; ++k) s += one_of({"+", "-", " + ", " - "}) + term(depth);
        return s;
    }

private:
    std::mt19937 rng_;

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    QString one_of(std::initializer_list<const char*> items) {
        return QString::fromLatin1(items.begin()[pick(0, int(items.size()) - 1)]);
    }

    QString term(int depth) {
        QString s = factor(depth);
        const int n = pick(0, 2);
        for (int k = 0; k < n; ++k) s += one_of({"*", "/", "//", "%", " * ", " / "}) + factor(depth);
        return s;
    }

    QString factor(int depth) {
        QString signs;
        while (pick(0, 5) == 0) signs += one_of({"-", "+"});
        QString s = primary(depth);
        if (pick(0, 5) == 0) s += one_of({"**", " ** "}) + exponent();
        return signs + s;
    }

    QString exponent() {
        return one_of({"0", "1", "2", "3", "-1", "-2", "0.5", "-0.5", "2.0", "(1/3)", "-(2)", "True"});
    }

    QString primary(int depth) {
        if (depth <= 0 || pick(0, 2) == 0) return leaf();
        switch (pick(0, 3)) {
        case 0: return "(" + expression(depth - 1) + ")";
        case 1: return function(depth - 1);
        default: return leaf();
        }
    }

    // A call of any function of the calculator's table, with as many arguments as it takes (now and
    // then with Python's trailing comma); the factorial's argument is one that stays small.
    QString function(int depth) {
        const auto table = SafeEval::table();
        const istrane::numbers::Function& f = table[std::size_t(pick(0, int(table.size()) - 1))];
        const QString name = QString::fromLatin1(f.name);
        if (name == QLatin1String("fact"))
            return "fact(" + one_of({"0", "5", "20", "5.0", "2.5", "-1", "True", "170", "1e309"}) + ")";
        QStringList args;
        const int count = pick(int(f.min_args), int(f.max_args));
        for (int k = 0; k < count; ++k) args << expression(depth);
        return name + "(" + args.join(", ") + (pick(0, 9) == 0 ? "," : "") + ")";
    }

    QString leaf() {
        switch (pick(0, 4)) {
        case 0: return QString::number(pick(0, 30));
        case 1: return one_of({"0.1", "2.5", "1e-5", "3.", ".5", "1e300", "1e308", "0.0", "1e-320", "7.25e2",
                               "1e309", "123.456", "1_0.0_1", "4e-3"});
        case 2: return one_of({"123456789012345678901234567890", "9007199254740993", "(10**25)",
                               "(2**64)", "(-2**63)", "(3**40)", "(2**1100)", "(10**320)", "18014398509481983"});
        case 3: return one_of({"0x1F", "0b101", "0o17", "1_000", "0X_ff", "00"});
        default: return one_of({"pi", "e", "True", "False", "(True)"});
        }
    }
};

// "ok <kind> <repr> <shown text>" or "error" for our evaluator.
QString ours(const QString& expr, bool deg) {
    try {
        const Value v = SafeEval().evaluate(expr, deg);
        QString kind, repr;
        if (const double* x = std::get_if<double>(&v)) {
            kind = "real";
            repr = kit::text::qshortest(*x);
        } else {
            kind = istrane::is_truth(v) ? "bool" : "int";
            repr = istrane::result_text(v);
        }
        return QStringLiteral("ok %1 %2 %3").arg(kind, repr, istrane::result_text(v));
    } catch (const EvalError&) {
        return QStringLiteral("error");
    }
}

}  // namespace

class TestSafeEvalPython : public QObject {
    Q_OBJECT

private slots:
    void agrees_with_python();
};

void TestSafeEvalPython::agrees_with_python() {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) QSKIP("python3 is not installed");

    // Hand-picked cases first, then generated ones, in both angle modes.
    QStringList fixed = {
        "2**3**2", "-2**2", "2**-1", "-7//2", "-7 % 3", "7 % -3", "1 // 0.1", "1 % 0.1", "-7.5 // 2",
        "7.5 % -2", "(10**400)/(10**399)", "10**400/1", "10**400*1.0", "0.0/0", "1%0", "1e308*10",
        "1e308**2", "1e309-1e309", "True + 1", "-True", "abs(True)", "(False)", "0**-1", "0**0",
        "(-8)**(1/3)", "ln(10**400)", "log(10**400)", "ln(8, 2)", "ln(1, 1)", "exp(710)", "exp(709)",
        "exp(-1000)", "fact(5.0)", "fact(2.5)", "1/3e6", "1e22", "1e300", "2**0.5*2**0.5",
        "(2**1075+1)/2**2149", "3/2**1076", "(2**53-1)/2**1075", "(2**1024-2**970)/1",
        "(2**1024-2**969)/1", "(2**1024-2**971)/1", "(2**1024-2**970-1)*1.0", "123456789012345678901234567890/7", "-(2**63)/3**20", "5.0**-1074",
        "2**-1074.0", "(-2)**-1074", "(-1e309)**3", "0.5**-1e309", "(-0.0)**3", "pow(-1e309, -3)",
        "pow(0, 0)", "pow(1e308, 2)", "sqrt(-0.0)", "sin(1e22)", "tan(1e300)", "atan(1e309)",
        "acos(-1)", "asin(1+1e-16)", "1e-320 / 3", "2**1023 * 2.0", "1 - 0.9", "-0.0 % 5",
        "7 // -0.0", "-7.0 // 2.0", "1e-310 // 1e-320", "sin(30,)", "(sin)(pi)", "0x_ff + 0b1_0",
        "pow(0, -1e309)", "pow(-0.0, -1e309)", "pow(0, 1e309)", "pow(0, -1.5)", "0**-1.5", "(-0.0)**-1", "0**1e309",
        "2**2**2**2", "1" + QString("+1").repeated(400), QString("2*").repeated(400) + "1",
        "1" + QString("-0.5*3").repeated(300),
    };
    Generator gen(20240611);
    QList<QStringList> modes;
    for (int mode = 0; mode < 2; ++mode) {
        QStringList exprs = fixed;
        for (int k = 0; k < 2500; ++k) exprs << gen.expression(3);
        modes << exprs;
    }

    QByteArray input;
    for (int m = 0; m < modes.size(); ++m) {
        QJsonArray batch{m == 1};
        for (const QString& e : modes[m]) batch.append(e);
        input += QJsonDocument(batch).toJson(QJsonDocument::Compact) + "\n";
    }
    if (qEnvironmentVariableIsSet("DUMP_INPUT")) {
        QFile f(qEnvironmentVariable("DUMP_INPUT"));
        if (f.open(QIODevice::WriteOnly)) f.write(input);
    }
    QProcess proc;
    proc.start(python, {QStringLiteral("-c"), QString::fromLatin1(PYTHON)});
    QVERIFY2(proc.waitForStarted(10000), "python3 did not start");
    proc.write(input);
    proc.closeWriteChannel();
    QVERIFY2(proc.waitForFinished(60000), "python3 did not finish");
    QCOMPARE(proc.exitCode(), 0);
    QStringList answers = QString::fromUtf8(proc.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QVERIFY(!answers.isEmpty() && answers.front().startsWith(QLatin1String("names ")));
    // Every function of the calculator has its counterpart in the Python table above.
    const QStringList python_names = answers.takeFirst().mid(6).split(' ');
    for (const auto& f : SafeEval::table())
        QVERIFY2(python_names.contains(QString::fromLatin1(f.name)),
                 qPrintable(QStringLiteral("%1 has no counterpart in the Python table of this test: add one")
                                .arg(QString::fromLatin1(f.name))));
    QCOMPARE(answers.size(), modes[0].size() + modes[1].size());

    int k = 0, mismatches = 0, successes = 0;
    QStringList report;
    for (int m = 0; m < modes.size(); ++m) {
        for (const QString& e : modes[m]) {
            const QString mine = ours(e, m == 1);
            const QString theirs = answers[k++];
            if (mine.startsWith("ok")) ++successes;
            if (mine != theirs) {
                ++mismatches;
                if (report.size() < 20) report << QStringLiteral("%1%2\n  ours:   %3\n  python: %4").arg(m == 1 ? "[deg] " : "", e, mine, theirs);
            }
        }
    }
    qInfo("%d expressions compared, %d of them values", int(answers.size()), successes);
    QVERIFY2(mismatches == 0, qPrintable(QString::number(mismatches) + " mismatches:\n" + report.join('\n')));
    // The generator must mostly produce values, not errors, to be worth anything.
    QVERIFY2(successes > answers.size() / 4, qPrintable(QString::number(successes)));
}

QTEST_APPLESS_MAIN(TestSafeEvalPython)
#include "test_safe_eval_python.moc"
