// The body editor under load: one keystroke in a long body, and loading a long body, each until
// the editor has repainted what shows.
#include "VellumcraftUI/MarkdownHighlighter.h"
#include "VellumcraftUI/MarkdownTextEditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>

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

// Typing and deleting in turn in the middle of a 5,000-line body, with the caret's line on screen.
void BM_KeystrokeIn5000LineBody(benchmark::State &state)
{
    EditorWindow w;
    w.editor.setText(body(5000));
    FormattingTextView *view = w.editor.textView();
    const QTextBlock line = view->document()->findBlockByNumber(2501);
    view->setSelectedRange({line.position() + 20, 0});
    view->ensureCursorVisible();
    w.repaint();
    QCoreApplication::processEvents();

    const qint64 restyledBefore = w.highlighter()->restyledBlockCount();
    bool type = true;
    for (auto _ : state) {
        if (type)
            sendKey(view, Qt::Key_X, QStringLiteral("x"));
        else
            sendKey(view, Qt::Key_Backspace, QString());
        type = !type;
        w.repaint();
    }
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
