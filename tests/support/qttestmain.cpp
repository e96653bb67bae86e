// The main() of every window-test binary: one QApplication for all tests,
// the C locale, and any Qt warning turned into a failure of the running
// test.

#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Said by the offscreen and minimal platforms about window operations they
// do not have, and by Qt about a test machine's missing runtime folder.
bool isPlatformNoise(const QString& message) {
    return message.startsWith(QLatin1String("This plugin does not support")) ||
           message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
           message.startsWith(QLatin1String("QStandardPaths: wrong permissions on runtime"));
}

void failOnWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const QByteArray text = message.toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    if (type == QtDebugMsg || type == QtInfoMsg || isPlatformNoise(message))
        return;
    ADD_FAILURE() << "Qt reported: " << text.constData();
}

bool onlyListsTests(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Listing the tests (ctest's discovery at build time) needs no display.
    const bool listing = onlyListsTests(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (listing)
        return RUN_ALL_TESTS();

    QApplication application(argc, argv);
    // QApplication takes the user's locale; tests expect English system
    // texts and C number formats.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
    // What a window remembers goes to settings of the run's own, never to
    // the user's.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    qInstallMessageHandler(failOnWarning);
    return RUN_ALL_TESTS();
}
