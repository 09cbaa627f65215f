/*
 * Turns table rows into text that tests can compare, and builds the lines of position files to
 * import. For reading, the name of each column picks how its value is formatted. For writing, each
 * layout starts from a complete line of fields, and the caller overrides some by index, so a test
 * states just what differs from that line.
 */
#include "tests/positions/positionrows.h"

#include "foundation/con3.h"
#include "tests/support/dbfixture.h"

#include <QLocale>
#include <QSqlQuery>

// Sorting by the selected columns makes the result independent of insertion order. Write the
// column list without blanks: the split keeps a blank as part of the name.
QStringList positionRows(Con3& con, const QString& columns, const QString& exchange, const QString& table)
{
    static const QStringList dates = {"TRADE_DATE", "EXPIRYDATE", "PDATE", "EXPIRY_DATE"};
    static const QStringList texts = {"CLIENTCODE", "ORGCLIENTID", "TMID", "SECURITYNAME", "OPTIONTYPE",
                                      "BUYSELLIND", "TRADESTATUS", "EXCHANGE", "INSTRUMENT_TYPE", "SYMBOL",
                                      "BOOKTYPE", "BOOKTYPENAME", "MKT_TYPE", "OPENCLOSFLAG", "IMP_FLAG",
                                      "CLIENTCD", "CONTNAME", "CMCODE", "TMCODE", "ACTYPE", "SEG_IND",
                                      "SETT_TYPE", "MEMTYPE", "USERID", "BRANCHID", "TRADE_TIME"};
    const QString where = exchange.isEmpty() ? QString() : QStringLiteral(" WHERE EXCHANGE = ?");
    QSqlQuery q = con.exec(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %1").arg(columns, table, where),
                           exchange.isEmpty() ? QVariantList{} : QVariantList{exchange});
    return fieldRows(q, columns.split(','), [](const QString& name) {
        if (dates.contains(name))
            return FieldKind::Date;
        // A column in neither list counts as a number, so a new text column has to be added to the
        // list above.
        return texts.contains(name) ? FieldKind::Text : FieldKind::Number;
    });
}

namespace {

QString withChanges(QStringList fields, const std::map<int, QString>& changes)
{
    // An index past the end first pads the line with empty fields: with 9 fields, a change at 11
    // appends three and fills the last. Text is joined unquoted, so a comma in it shifts the later
    // fields.
    for (const auto& [field, text] : changes) {
        while (fields.size() <= field)
            fields << QString();
        fields[field] = text;
    }
    return fields.join(',');
}

} // namespace

QString mcxPositionLine(const std::map<int, QString>& changes)
{
    QStringList f(29, "0");
    f[0] = "05JAN2024";
    f[1] = " M1001 ";
    f[2] = "X";
    f[3] = "Y";
    f[4] = " C001 ";
    f[5] = "FUTCOM";
    f[6] = "GOLD";
    f[7] = "05FEB2024";
    f[8] = "";
    f[9] = "";
    f[18] = "3";   // long lots
    f[20] = "0";   // short lots
    f[28] = "62000.5";
    return withChanges(f, changes);
}

QString ncdexPositionLine(const std::map<int, QString>& changes)
{
    QStringList f(46, "0");
    f[0] = "05JAN2024";
    f[1] = "F";
    f[2] = "X";
    f[3] = "CM1";
    f[4] = "X";
    f[5] = "TM1";
    f[6] = "C";
    f[7] = "C001";
    f[8] = "FUTCOM";
    f[9] = "SOYBEAN";
    f[10] = "20-FEB-2024";
    f[11] = "";
    f[12] = "";
    f[14] = "10";  // brought-forward long
    f[37] = "4500.25";
    return withChanges(f, changes);
}

QString dovrelPositionLine(const std::map<int, QString>& changes)
{
    return withChanges({"C001", "FUTCOM", "GOLD", "05-FEB-2024", "FUTCOMGOLD05FEB2024", "75", "62000.5", "", ""},
                       changes);
}

QString marvikPositionLine(const std::map<int, QString>& changes)
{
    return withChanges({"MCX", "C001", "FUTCOM", "GOLD", "05-FEB-2024", "", "", "5", "100.50", "2", "0"}, changes);
}

QString marvikHeading()
{
    // The eleven names match the field order of marvikPositionLine, so its index 7, "5", is
    // BUYQTY.
    return "EXCHANGE,CLIENT,INSTRUMENT,SYMBOL,EXPIRY,A,B,BUYQTY,BUYRATE,SELLQTY,SELLRATE";
}

QString positionFileDate(const QDate& d, bool dashed)
{
    // The C locale keeps month names English on any machine; it gives "Feb", hence the
    // upper-casing.
    return QLocale::c().toString(d, dashed ? QStringLiteral("dd-MMM-yyyy") : QStringLiteral("ddMMMyyyy")).toUpper();
}
