// Opening a task basket file whose one row holds a field of 15 MB (just under the largest file
// the reader takes): a task id, and a red-eye bound. The file is refused either way, with a
// message quoting a short piece of the field; each case should take well under a second.
#include <benchmark/benchmark.h>

#include <QByteArrayList>
#include <QFile>
#include <QTemporaryDir>

#include "app/browse/basket_files.h"

namespace {

constexpr qsizetype kFieldBytes = 15 * 1024 * 1024;

// A row of the 19 quoted fields, the first ones given.
QByteArray Row(QByteArrayList fields) {
  while (fields.size() < 19) fields.append(QByteArray());
  return "\"" + fields.join("\",\"") + "\"\r\n";
}

void OpenRefusedBasket(benchmark::State& state, const QByteArray& row) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("huge.tbf"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(row) != row.size()) {
    state.SkipWithError("the file could not be written");
    return;
  }
  file.close();
  for (auto _ : state) {
    tasks::TaskList list;
    QString fault;
    if (browse::fncOpenTaskBasket(path, list, &fault) || fault.size() > 200)
      state.SkipWithError("the file was not refused with a short reason");
    benchmark::DoNotOptimize(fault);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * row.size()));
}

void BM_HugeTaskId(benchmark::State& state) {
  OpenRefusedBasket(state, Row({QByteArray(kFieldBytes, '7'), "x"}));
}
BENCHMARK(BM_HugeTaskId)->Unit(benchmark::kMillisecond);

void BM_HugeRedEyeBound(benchmark::State& state) {
  OpenRefusedBasket(state, Row({"16", "redeye", "10", "10", QByteArray(kFieldBytes, '7'), "20"}));
}
BENCHMARK(BM_HugeRedEyeBound)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
