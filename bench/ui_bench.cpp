// Window speed against a floor measured in the same run on the same text:
// setting that text into a bare QPlainTextEdit of the same size, shown, and
// letting it paint. Runs offscreen; the files are made by tools/run-benchmarks
// and named in VELUNOR_BENCH_DIR.
//
// Each iteration starts from an empty box, as the first load of a run does;
// emptying the box and hiding the window happen with the clock stopped.

#include "bench/benchplatform.h"
#include "common/linelist.h"
#include "common/ui/memotext.h"
#include "common/ui/wizard.h"
#include "input/unit2.h"
#include "module/unit4.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace {

std::string benchFile(const char* name) {
    const char* dir = std::getenv("VELUNOR_BENCH_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

// The box's text as the windows show it, built outside the clock.
QString displayTextOf(const std::string& path) {
    LineList lines;
    lines.loadFromFile(path);
    return displayTextFromBytes(lines.text());
}

QPlainTextEdit& memoOf(QWidget& window, const char* name) {
    auto* memo = window.findChild<QPlainTextEdit*>(QString::fromLatin1(name));
    if (!memo)
        std::abort(); // the declared layout lost its box: no figure is worth printing
    return *memo;
}

void Floor_PlainTextEdit(benchmark::State& state, const char* name, int width, int height) {
    QString text;
    try {
        text = displayTextOf(benchFile(name));
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    QPlainTextEdit edit;
    edit.resize(width, height);
    edit.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        edit.clear();
        QApplication::processEvents();
        state.ResumeTiming();
        edit.setPlainText(text);
        QApplication::processEvents();
    }
    benchmark::DoNotOptimize(edit.document()->blockCount());
}

// "Załaduj plik FFTSES" with two point numbers: the load into Memo1, the
// rewrite of the extraction command and the write-back into the box.
void Form2_LoadRewrite(benchmark::State& state, const char* name) {
    BenchPlatform platform;
    platform.openAnswer = QString::fromStdString(benchFile(name));
    Wizard wizard{platform};
    TForm2 form(wizard);
    form.show();
    memoOf(form, "Memo2").setPlainText(QStringLiteral("12\n15"));
    QPlainTextEdit& memo1 = memoOf(form, "Memo1");
    auto* load = form.findChild<QPushButton*>(QStringLiteral("Button1"));
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        memo1.clear();
        QApplication::processEvents();
        state.ResumeTiming();
        load->click();
        QApplication::processEvents();
    }
    if (!platform.firstBox.isEmpty())
        state.SkipWithError(platform.firstBox.toStdString().c_str());
    else if (memo1.document()->blockCount() < 2)
        state.SkipWithError("the input file did not reach Memo1");
}

// Form4 being shown: the preview of "transit.mod" from the working folder.
void Form4_Preview(benchmark::State& state, const char* name) {
    namespace fs = std::filesystem;
    std::error_code failed;
    const fs::path before = fs::current_path();
    const fs::path folder = fs::path(benchFile("preview"));
    fs::create_directories(folder, failed);
    fs::copy_file(benchFile(name), folder / "transit.mod", fs::copy_options::overwrite_existing,
                  failed);
    if (failed) {
        state.SkipWithError(failed.message().c_str());
        return;
    }
    fs::current_path(folder);

    BenchPlatform platform;
    Wizard wizard{platform};
    TForm4 form(wizard);
    QPlainTextEdit& memo1 = memoOf(form, "Memo1");
    for (auto _ : state) {
        state.PauseTiming();
        form.hide();
        memo1.clear();
        QApplication::processEvents();
        state.ResumeTiming();
        form.show();
        QApplication::processEvents();
    }
    if (!platform.firstBox.isEmpty())
        state.SkipWithError(platform.firstBox.toStdString().c_str());
    else if (memo1.document()->blockCount() < 2)
        state.SkipWithError("transit.mod did not reach the preview");
    form.hide();
    fs::current_path(before);
}

} // namespace

// Memo1 of the input window is 369 x 377, Memo1 of the module window 441 x 177.
BENCHMARK_CAPTURE(Floor_PlainTextEdit, input10, "input-10mb.f05", 369, 377)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Form2_LoadRewrite, input10, "input-10mb.f05")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Floor_PlainTextEdit, module10, "transit-10mb.mod", 441, 177)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Form4_Preview, module10, "transit-10mb.mod")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
