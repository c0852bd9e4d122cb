// The body editor under load: one keystroke in a long body, and loading a long body, each until
// the editor has repainted what shows; and spelling: checking a long body in full, and a
// keystroke with spelling on, also with a long personal word list that changes; and pasting a
// column of one-word lines, taken or refused for the height it would make, and a few lines into a
// long body.
#include "VellumcraftUI/MarkdownHighlighter.h"
#include "VellumcraftUI/MarkdownTextEditor.h"
#include "platform/spelling/SpellingPart.h"
#include "platform/spelling/enchant/EnchantSpellChecker.h"
#include "tests/support/WordColumn.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <array>
#include <string>

#include <benchmark/benchmark.h>

namespace {

using namespace quillane;

// A body of the given number of lines that uses every kind of styling the editor knows.
QString body(int lines)
{
    static const QString kinds[] = {
        QStringLiteral("## Attendance on client at the office regarding the estate"),
        QStringLiteral("Client attended with her brother; we went through the **draft will** clause by clause."),
        QStringLiteral("- the *residuary estate* passes to the children in equal shares"),
        QStringLiteral("  3. the executor's powers include ***sale of the property*** without consent"),
        QStringLiteral("Advised on the time limits for a family provision claim and on costs of about $4,500."),
        QString(),
    };
    QStringList out;
    out.reserve(lines);
    for (int i = 0; i < lines; ++i)
        out << kinds[i % std::size(kinds)];
    return out.join(u'\n');
}

struct EditorWindow
{
    EditorWindow() : editor(&controller)
    {
        editor.resize(640, 800);
        editor.show();
        editor.activateWindow();
        editor.textView()->setFocus();
        QCoreApplication::processEvents();
    }

    void repaint() { editor.textView()->viewport()->repaint(); }
    MarkdownHighlighter *highlighter() const
    {
        return editor.textView()->document()->findChild<MarkdownHighlighter *>();
    }

    MarkdownTextEditor::Controller controller;
    MarkdownTextEditor editor;
};

void sendKey(QWidget *to, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
}

// Puts the caret at the position, with its line on screen and painted.
void placeCaret(EditorWindow &w, qsizetype caret)
{
    FormattingTextView *view = w.editor.textView();
    view->setSelectedRange({caret, 0});
    view->ensureCursorVisible();
    w.repaint();
    QCoreApplication::processEvents();
}

// Types a key and takes it back in turn at the caret, each until the editor has repainted and,
// when asked, the event loop has turned (to run what the keystroke queued).
void typeAndTakeBack(benchmark::State &state, EditorWindow &w, bool turnEventLoop)
{
    FormattingTextView *view = w.editor.textView();
    bool type = true;
    for (auto _ : state) {
        if (type)
            sendKey(view, Qt::Key_X, QStringLiteral("x"));
        else
            sendKey(view, Qt::Key_Backspace, QString());
        type = !type;
        w.repaint();
        if (turnEventLoop)
            QCoreApplication::processEvents();
    }
}

// Typing and deleting in turn in the middle of a 5,000-line body, with the caret's line on screen.
void BM_KeystrokeIn5000LineBody(benchmark::State &state)
{
    EditorWindow w;
    w.editor.setText(body(5000));
    placeCaret(w, w.editor.textView()->document()->findBlockByNumber(2501).position() + 20);
    const qint64 restyledBefore = w.highlighter()->restyledBlockCount();
    typeAndTakeBack(state, w, false);
    state.counters["restyled_blocks_per_key"] = benchmark::Counter(
        double(w.highlighter()->restyledBlockCount() - restyledBefore) / double(state.iterations()));
}
BENCHMARK(BM_KeystrokeIn5000LineBody)->Unit(benchmark::kMillisecond);

// A 50-page body (about 45 lines of text a page) put into the editor and shown.
void BM_Load50PageBody(benchmark::State &state)
{
    EditorWindow w;
    const QString bodies[] = {body(50 * 45), body(50 * 45) + u'.'};
    int which = 0;
    for (auto _ : state) {
        w.editor.setText(bodies[which]);
        w.repaint();
        which ^= 1;
    }
    state.counters["chars"] = double(bodies[0].size());
}
BENCHMARK(BM_Load50PageBody)->Unit(benchmark::kMillisecond);

// Prose over a vocabulary the size of a long note's: common words, and about 2,000 made-up names
// and misspellings that the dictionary does not know (a line in five carries one).
QString proseBody(int lines)
{
    static const QStringList common =
        QStringLiteral(
            "the client attended office regarding estate will executor property agreement settlement contract "
            "advised discussed instructions received letter email telephone meeting conference counsel court "
            "hearing application affidavit evidence witness statement solicitor barrister matter file note "
            "costs disbursements invoice account payment trust deposit purchaser vendor lease landlord tenant "
            "family provision claim beneficiary children spouse deceased probate grant administration assets "
            "liabilities mortgage bank transfer title search council certificate zoning building inspection "
            "report valuation insurance policy premium damages injury employer employee workers compensation "
            "liability negligence breach duty care loss interest penalty notice deadline appointment review "
            "draft amended signed returned filed served lodged confirmed explained recommended requested "
            "and or but with without from into over under before after during while because although if "
            "she he they we our their her his its this that these those which who whom whose what when where "
            "why how all any each every some many much more most other such only own same so than too very "
            "can will just should now also about against between through above below again further then once")
            .split(u' ');
    static const QStringList syllables{"ka",  "mor",  "ten", "li",  "vas", "dro", "pel",
                                       "qui", "ster", "bon", "rax", "ul",  "fen"};
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    QStringList out;
    out.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        QStringList words;
        for (int w = 0; w < 12; ++w)
            words << common.at(int(next() % quint32(common.size())));
        if (i % 5 == 0) {
            const quint32 n = next() % 2000;
            words[int(next() % 12)] = syllables.at(int(n % 13)) + syllables.at(int(n / 13 % 13))
                                      + syllables.at(int(n / 169 % 13));
        }
        words.first()[0] = words.first()[0].toUpper();
        out << words.join(u' ') + u'.';
    }
    return out.join(u'\n');
}

// The dictionary the application would load for an Australian user, with a personal word list
// of its own.
std::shared_ptr<SpellChecker> australianChecker()
{
    static QTemporaryDir config;
    qputenv("ENCHANT_CONFIG_DIR", config.path().toUtf8());
    static std::shared_ptr<SpellChecker> checker = std::make_shared<EnchantSpellChecker>(QStringLiteral("en_AU"));
    return checker;
}

// Runs the event loop until spelling has nothing left to check; the longest turn is what the
// window would have been unresponsive for.
qint64 runUntilChecked(MarkdownHighlighter *highlighter, qint64 *longestTurnNs = nullptr, int *turns = nullptr)
{
    QElapsedTimer all;
    all.start();
    while (highlighter->isSpellCheckPending()) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents();
        if (longestTurnNs)
            *longestTurnNs = std::max(*longestTurnNs, turn.nsecsElapsed());
        if (turns)
            ++*turns;
    }
    return all.nsecsElapsed();
}

// A 50-page body (45 lines of prose a page) checked in full, from handing the editor a fresh
// checker to the last slice; the window repaints between slices.
void BM_SpellCheck50PageBody(benchmark::State &state)
{
    EditorWindow w;
    const std::shared_ptr<SpellChecker> checker = australianChecker();
    const QString text = proseBody(50 * 45);
    w.editor.setText(text);
    w.repaint();
    QCoreApplication::processEvents();
    qint64 longestTurnNs = 0;
    int turns = 0;
    for (auto _ : state) {
        // A fresh start forgets every answer, so each round asks the dictionary again.
        w.editor.setSpellChecker(checker);
        runUntilChecked(w.highlighter(), &longestTurnNs, &turns);
    }
    state.counters["longest_turn_ms"] = double(longestTurnNs) / 1e6;
    state.counters["turns_per_check"] = double(turns) / double(state.iterations());
    state.counters["words"] = double(text.count(u' ') + 2250);
}
BENCHMARK(BM_SpellCheck50PageBody)->Unit(benchmark::kMillisecond);

// What a body of one size is made of: one unbroken word, one line of words, or ordinary lines.
enum class Run { word, line, lines };

QString runBody(Run run, qsizetype length)
{
    QString text(length, u'a');
    for (qsizetype i = 6; run != Run::word && i < length; i += 7)
        text[i] = run == Run::lines && i % 70 == 69 ? u'\n' : u' ';
    return text;
}

// A body of the given kind and length put into the editor and shown, as a panel opening with it.
void BM_ShowLongRun(benchmark::State &state)
{
    const auto run = Run(state.range(0));
    EditorWindow w;
    const QString bodies[] = {runBody(run, state.range(1)), runBody(run, state.range(1)) + u'.'};
    int which = 0;
    for (auto _ : state) {
        w.editor.setText(bodies[which]);
        w.repaint();
        QCoreApplication::processEvents();
        which ^= 1;
    }
    state.SetLabel(std::array{"word", "line", "lines"}[state.range(0)]);
}
BENCHMARK(BM_ShowLongRun)
    ->ArgsProduct({{int(Run::word), int(Run::line), int(Run::lines)}, {1 << 20}})
    ->Unit(benchmark::kMillisecond);

// A key typed and taken back in turn in the middle of a body of the given kind and length, with
// the caret's line on screen, with spelling off or on: the body the intents take at most (1 MiB)
// and the lines around the longest the editor takes in.
void BM_KeystrokeInLongRun(benchmark::State &state)
{
    const auto run = Run(state.range(0));
    const qsizetype length = state.range(1);
    const bool spelling = state.range(2) != 0;
    EditorWindow w;
    w.editor.setText(runBody(run, length));
    if (spelling) {
        w.editor.setSpellChecker(australianChecker());
        runUntilChecked(w.highlighter());
    }
    placeCaret(w, length / 2);
    typeAndTakeBack(state, w, true);
    state.SetLabel(std::string(std::array{"word", "line", "lines"}[state.range(0)]) + (spelling ? " spelling" : ""));
}
BENCHMARK(BM_KeystrokeInLongRun)
    ->ArgsProduct({{int(Run::word), int(Run::line), int(Run::lines)}, {1 << 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeInLongRun)
    ->ArgsProduct({{int(Run::word), int(Run::line)}, {2000, 4000, 6000, 8000, 16000, 64000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// As BM_KeystrokeIn5000LineBody with spelling on: the keystroke, the check of its line and the
// turn of the event loop after it.
void BM_KeystrokeIn5000LineBodyWithSpelling(benchmark::State &state)
{
    EditorWindow w;
    w.editor.setText(proseBody(5000));
    w.editor.setSpellChecker(australianChecker());
    runUntilChecked(w.highlighter());
    placeCaret(w, w.editor.textView()->document()->findBlockByNumber(2501).position() + 20);
    typeAndTakeBack(state, w, true);
}
BENCHMARK(BM_KeystrokeIn5000LineBodyWithSpelling)->Unit(benchmark::kMillisecond);

// A keystroke as in the application: Debian's US dictionary through the spelling part, and a
// personal word list of 50 MB. Argument 0: the list as it was; 1: a word added to the list just
// before the keystroke, as after "Add to Dictionary" or a word another program added. Each timed
// key makes a word the editor has not checked yet, so the checker is asked.
void BM_KeystrokeWith50MBWordList(benchmark::State &state)
{
    static QTemporaryDir config;
    static const QString list = config.filePath(QStringLiteral("en_US.dic"));
    static const std::shared_ptr<SpellChecker> checker = [] {
        QFile file(list);
        if (!file.open(QIODevice::WriteOnly))
            return std::shared_ptr<SpellChecker>();
        for (qint64 line = 0; file.size() < 50 * 1024 * 1024; ++line)
            file.write(QStringLiteral("zqlist%1\n").arg(line, 8, 10, QLatin1Char('0')).toLatin1());
        file.close();
        qputenv("ENCHANT_CONFIG_DIR", config.path().toUtf8());
        return std::shared_ptr<SpellChecker>(
            SpellingPart::makeChecker(QStringLiteral("en_US"), {QStringLiteral(QUILLANE_PART_DIR)}));
    }();
    if (!checker || checker->language() != QLatin1String("en_US")) {
        state.SkipWithError("no US dictionary or spelling part");
        return;
    }
    EditorWindow w;
    w.editor.setText(proseBody(200));
    w.editor.setSpellChecker(checker);
    runUntilChecked(w.highlighter());
    FormattingTextView *view = w.editor.textView();
    view->setSelectedRange({view->document()->findBlockByNumber(100).position(), 0});
    w.repaint();
    QCoreApplication::processEvents();

    int word = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sendKey(view, Qt::Key_Space, QStringLiteral(" "));
        for (int n = ++word; n > 0; n /= 26)
            sendKey(view, Qt::Key_A + n % 26, QString(QChar(u'a' + n % 26)));
        QCoreApplication::processEvents();
        if (state.range(0) == 1) {
            QFile file(list);
            if (file.open(QIODevice::Append))
                file.write("Quillanez\n");
        }
        state.ResumeTiming();
        sendKey(view, Qt::Key_X, QStringLiteral("x"));
        w.repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_KeystrokeWith50MBWordList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A paste of such a column into an empty body as wide as the panel's, until the editor has laid
// it out and repainted (or refused it); taken back between rounds. Arguments: the line length and
// the size. A column whose lines would reach too far down is refused after its height is
// reckoned: one-character lines under a megabyte, or identifiers up to the longest body.
void BM_PasteWordColumn(benchmark::State &state)
{
    EditorWindow w;
    w.editor.resize(456, 600);
    QCoreApplication::processEvents();
    FormattingTextView *view = w.editor.textView();
    const QString pasted = wordcolumn::text(state.range(0), state.range(1));
    bool taken = false;
    for (auto _ : state) {
        taken = view->insertText(pasted, {0, 0});
        view->ensureCursorVisible();
        w.repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        w.editor.setText(QString());
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(pasted.count(u'\n') + 1);
    state.counters["taken"] = taken ? 1 : 0;
    state.counters["reckoned_px"] = view->wrappedTextHeight().of(pasted);
}
BENCHMARK(BM_PasteWordColumn)
    ->Args({99, 4'000'000})
    ->Args({99, 8'000'000})
    ->Args({99, 16'000'000})
    ->Args({15, 16'000'000})
    ->Args({1, 900'000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// A paste of three short lines at the end of a long body already laid out (8 MB of base64
// lines), with the caret's line on screen, and undo: the weighing of the body it would make reads
// the line counts of the laid-out paragraphs.
void BM_PasteLinesIntoLongBody(benchmark::State &state)
{
    EditorWindow w;
    w.editor.resize(456, 600);
    w.editor.setText(wordcolumn::text(99, 8'000'000) + u'\n');
    FormattingTextView *view = w.editor.textView();
    view->document()->documentLayout()->documentSize();
    placeCaret(w, w.editor.text().size());
    const QString pasted = QStringLiteral("Balance: 1,200.00\nPaid: 300.00\nOwing: 900.00");
    for (auto _ : state) {
        view->insertText(pasted, view->selectedRange());
        w.repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        view->document()->undo();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteLinesIntoLongBody)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
