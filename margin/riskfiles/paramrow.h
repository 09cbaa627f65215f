#pragma once
#include <QDate>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace riskfiles {

// The two tables of exchange risk parameters; each import replaces one of them.
enum class ParamTable { Mcx, Ncdex };

// REPCAT$_PARAM_FILE or REPCAT$_PARAM_FILE_NCDEX.
QString tableName(ParamTable table);
// "MCX" reads the MCX table; any other code the NCDEX one.
ParamTable tableForExchange(const QString& exchange);

// One row of a risk-parameter table, as an import writes it. Empty texts and
// invalid dates are stored as NULL.
struct ParamRow {
    QString exchange;
    QString instrumentType;            // "C", "S" or empty
    QString symbol;
    QString indexType;                 // "FUT" or "OPT"
    std::optional<double> price;
    QDate expiry;
    std::array<double, 16> para{};     // PARA01..PARA16
    quint16 nullPara = 0;              // bit i set: PARA(i+1) is NULL
    std::optional<double> spreadVal;
    std::optional<double> delta;
    std::optional<double> strike;
    QString callPut;
    std::optional<double> mfNmr;       // NCDEX contract master only
    std::optional<double> mfDmr;
    qint64 line = 0;                   // line of the file the row comes from
};

// Called with the number of rows or records done so far.
using Progress = std::function<void(qint64 done)>;

} // namespace riskfiles
