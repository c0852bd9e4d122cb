// quillane_clipboard_owner: puts the text of a file on the clipboard, as the program a user copied
// it from would, and answers every paste until it is killed (on X a paste asks the clipboard's owner).
//
//   quillane_clipboard_owner FILE
//
// Prints "ready" once it owns the clipboard; exits 1 when the file can't be read.

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QGuiApplication::clipboard()->setText(QString::fromUtf8(file.readAll()), QClipboard::Clipboard);
    QGuiApplication::processEvents();
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
