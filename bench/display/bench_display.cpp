// The client grid of 5,000 clients: filling it and its totals row (the
// query, the model's one reset, the totals in lakhs) beside the plain query
// that reads the same CLIENT_SUMM rows, measured in turns within one
// benchmark so both see the same machine load ("ratio"). Painting the rows
// on show follows the fill on the event loop and does not grow with the
// number of clients; it is given apart ("paint_ms").
// The grid shows the ten columns a new desk shows, or all thirty.
// SQLite always; PostgreSQL when KELVORA_TEST_PGHOST names a server
// (KELVORA_TEST_PGPORT, _PGUSER, _PGDATABASE, _PGADMIN as the tests take them).
#include "bench/support/benchsupport.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "riskdesk/clientgrid.h"
#include "riskdesk/startup.h"
#include "riskdesk/ui/clientgridpanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using benchsupport::Engine;

constexpr int kClients = 5000;

// A desk database whose CLIENT_SUMM holds kClients rows with every figure set.
class Desk : public benchsupport::TempDesk {
public:
    explicit Desk(Engine engine)
        : TempDesk(QStringLiteral("bench_display"), engine)
    {
        const QStringList columns = con.columnNames(QStringLiteral("CLIENT_SUMM"));
        Transaction tx(con);
        auto rows = con.bulkInsert(QStringLiteral("CLIENT_SUMM"), columns);
        for (int i = 0; i < kClients; ++i) {
            QVariantList row;
            for (int c = 0; c < columns.size(); ++c) {
                if (columns[c].compare(QLatin1String("CODE"), Qt::CaseInsensitive) == 0)
                    row << QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
                else
                    row << double((i * 7919 + c * 104729) % 20000000 - 5000000) / 100.0;
            }
            rows->addRow(row);
        }
        rows->finish();
        tx.commit();
    }

    // Shows the first `fields` columns of CUSTOM_VIEW.
    void showFields(int fields)
    {
        con.exec("UPDATE CUSTOM_VIEW SET FIELDREQ = CASE WHEN FIELDINDEX < ? THEN 'Y' ELSE 'N' END", {fields});
    }
};

Desk& desk(Engine engine)
{
    return benchsupport::keptDesk<Desk>(engine, [engine] { return std::make_unique<Desk>(engine); });
}

// The plain read: the grid's own SELECT, every value of every row read.
void readPlain(Con3& con, const QString& sql, int columns)
{
    QSqlQuery q = con.exec(sql);
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
    }
}

void BM_FillClientGridBesidePlainQuery(benchmark::State& state)
{
    const Engine engine = benchsupport::engineOf(state);
    const int fields = int(state.range(1));
    Desk& d = desk(engine);
    d.showFields(fields);
    const std::vector<ClientGridColumn> columns = ReadClientGridColumns(d.con);
    ClientGridQuery query;
    query.orderField = QStringLiteral("COMB_NET");
    query.orderDirection = QStringLiteral("Desc");
    const QString sql = ClientGridSql(d.con, columns, query);

    ClientGridPanel panel;
    panel.layOut(columns, int(columns.size()));
    panel.resize(1400, 700);
    panel.show();
    QApplication::processEvents();

    double plainSeconds = 0;
    double fillSeconds = 0;
    double paintSeconds = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        readPlain(d.con, sql, int(columns.size()));
        const qint64 plain = clock.nsecsElapsed();
        clock.restart();
        panel.fill(d.con, query);
        panel.ShowGridTotal();
        const qint64 fill = clock.nsecsElapsed();
        clock.restart();
        panel.Grid1->viewport()->repaint();
        paintSeconds += clock.nsecsElapsed() / 1e9;
        plainSeconds += plain / 1e9;
        fillSeconds += fill / 1e9;
        state.SetIterationTime(fill / 1e9);
    }
    const double n = double(state.iterations());
    state.counters["plain_ms"] = plainSeconds / n * 1000;
    state.counters["fill_ms"] = fillSeconds / n * 1000;
    state.counters["paint_ms"] = paintSeconds / n * 1000;
    state.counters["ratio"] = fillSeconds / plainSeconds;
    state.SetLabel(engine == Engine::Sqlite ? "SQLite" : "PostgreSQL");
}

void registerAll()
{
    const bool postgres = benchsupport::postgresGiven();
    for (int engine = 0; engine <= (postgres ? 1 : 0); ++engine) {
        for (int fields : {10, 30}) {
            benchmark::RegisterBenchmark("BM_FillClientGridBesidePlainQuery", BM_FillClientGridBesidePlainQuery)
                ->Args({engine, fields})
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->MinTime(2.0);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchsupport::runBenchmarks(argc, argv, registerAll);
}
