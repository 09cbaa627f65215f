/*
 * Moves the PARAMETER row between the database and the texts of a screen, driven by one table of
 * columns. ParameterFields gives each column's name, type and text for NULL; the SELECT, the
 * reading loop and the UPDATE all walk it in the same order, so a column added there is both read
 * and written. Saving checks the texts, converts all of them to typed values and only then opens
 * the transaction. UnknownLinkNotice stands apart: it yields a notice and stops nothing.
 */
#include "masters/parameterrow.h"

#include "foundation/columnscale.h"
#include "foundation/con3.h"
#include "foundation/connectionsettings.h"
#include "foundation/dates.h"
#include "foundation/functions.h"

#include <QSqlQuery>
#include <cmath>

namespace masters {
namespace {

using T = ParameterType;

QString columnList()
{
    QStringList columns;
    for (const ParameterField& f : ParameterFields())
        columns << f.column;
    return columns.join(", ");
}

// Numbers read back as the lists write them: 0.5 as "0.5", 2.00 as "2".
QString numberText(const QVariant& v)
{
    // Fifteen significant digits keep 0.1 as "0.1"; seventeen would show the binary remainder,
    // 0.10000000000000001.
    return QString::number(v.toDouble(), 'g', 15);
}

std::optional<double> positiveNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

QVariant storedValue(const ColumnScale& scale, const ParameterField& field, const QString& text)
{
    // The NULL carries the column's type, so the driver can bind it as text, number or date. A
    // text of blanks is not empty: a number column refuses it below and a text column stores it.
    if (text.isEmpty()) {
        switch (field.type) {
        case T::Text: return QVariant(QMetaType::fromType<QString>());
        case T::Number: return QVariant(QMetaType::fromType<double>());
        case T::Date: return QVariant(QMetaType::fromType<QDate>());
        }
    }
    switch (field.type) {
    case T::Text:
        return text;
    case T::Number: {
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            throw DbError(QStringLiteral("PARAMETER.%1: \"%2\" is not a number.").arg(field.column, text));
        // ColumnScale does the rounding, so the stored value can differ from the typed one: with a
        // scale of 2, 1.239 would become 1.24.
        return scale(field.column, value);
    }
    case T::Date:
        return GetOraDate(text);
    }
    return {};
}

} // namespace

const std::vector<ParameterField>& ParameterFields()
{
    // The third text does more than fill the screen. A NULL MCXENABLE is read as "Y", and saving
    // the texts unchanged then stores "Y" in place of the NULL.
    static const std::vector<ParameterField> fields{
        {"TRADEFILE", T::Text, ""},       {"NTRADEFILE", T::Text, ""},   {"RATEFILE", T::Text, ""},
        {"NRATEFILE", T::Text, ""},       {"TTRADEFILE", T::Text, ""},   {"TRATEFILE", T::Text, ""},
        {"TRADETIME", T::Number, ""},     {"RATETIME", T::Number, ""},   {"REFTIME", T::Number, ""},
        {"PROCODE", T::Text, ""},         {"MCXENABLE", T::Text, "Y"},   {"MEMBERID", T::Text, ""},
        {"NCDEXENABLE", T::Text, "N"},    {"NMEMBERID", T::Text, ""},    {"TAVROENABLE", T::Text, "N"},
        {"TMEMBERID", T::Text, ""},       {"PCLOSDATE", T::Date, ""},    {"EXPOMGN_CAL", T::Text, "1"},
        {"OLDEXP", T::Text, ""},          {"NEWEXP", T::Text, ""},       {"ADDMAR_NET", T::Text, "N"},
        {"MCX_OTHER", T::Text, "N"},      {"DIVI_BY", T::Number, "1"},   {"VANTRO_NEW", T::Text, "N"},
        {"USERIDIMP", T::Text, "N"},      {"CTCLIDFLAG", T::Text, "N"},  {"COMB_DEP", T::Text, "N"},
        {"COM_LINK", T::Text, ""},        {"BR_RATE", T::Text, "N"},     {"MULTI_BY", T::Text, "N"},
        {"REALTIMEFINANCIAL", T::Text, "N"}, {"NCDEX_SPREAD", T::Text, "N"},
    };
    return fields;
}

ParameterTexts ReadParameterTexts(Con3& con)
{
    QSqlQuery q = con.exec(QStringLiteral("SELECT %1 FROM PARAMETER LIMIT 1").arg(columnList()));
    if (!q.next())
        throw DbError("PARAMETER holds no row.");
    ParameterTexts texts;
    int i = 0;
    for (const ParameterField& f : ParameterFields()) {
        // Values are fetched by position, which is right only because columnList() walks the same
        // fields in the same order.
        const QVariant v = q.value(i++);
        if (v.isNull())
            texts[f.column] = f.whenNull;
        else if (f.type == T::Number)
            texts[f.column] = numberText(v);
        else if (f.type == T::Date)
            texts[f.column] = dates::toDmy(Con3::toDate(v));
        else
            texts[f.column] = v.toString();
    }
    return texts;
}

std::optional<ParameterProblem> CheckParameterTexts(const ParameterTexts& texts)
{
    // A column absent from the map counts as missing too, since value() then returns an empty
    // text.
    const auto missing = [&](const char* column) { return texts.value(column).isEmpty(); };
    if (missing("TRADEFILE"))
        return ParameterProblem{"TRADEFILE", "Trade File Path is Missing!"};
    if (missing("RATEFILE"))
        return ParameterProblem{"RATEFILE", "Rate File Path is Missing!"};
    if (missing("PROCODE"))
        return ParameterProblem{"PROCODE", "PRO Code is Missing!"};
    if (missing("REFTIME"))
        return ParameterProblem{"REFTIME", "Data Refresh Time is Missing!"};
    // A REFTIME of blanks passes the test for missing and is caught here, as are "0", "-5" and
    // "abc".
    if (!positiveNumber(texts.value("REFTIME")))
        return ParameterProblem{"REFTIME", "Data Refresh Time must be a Positive Number!"};
    // These three may be left empty. OLDEXP and NEWEXP are stored as text, so this is the one
    // place where their form is checked.
    for (const char* column : {"PCLOSDATE", "OLDEXP", "NEWEXP"}) {
        const QString date = texts.value(column);
        if (!date.isEmpty() && !dates::isDayMonthYear(date))
            return ParameterProblem{column, "Invalid Date"};
    }
    // An empty divisor is refused here too, because an empty text does not parse as a number. A
    // NULL in the row passes, as it was read as "1".
    if (!positiveNumber(texts.value("DIVI_BY")))
        return ParameterProblem{"DIVI_BY", "Span Division by must be a Positive Number!"};
    return std::nullopt;
}

std::optional<QString> UnknownLinkNotice(const ParameterTexts& texts, const QStringList& backOfficeLinks)
{
    const QString link = texts.value("COM_LINK");
    if (link.isEmpty() || backOfficeLinks.contains(link, Qt::CaseInsensitive))
        return std::nullopt;
    return QStringLiteral("The Backoffice Link Name %1 was saved, but this desk's local settings list no "
                          "back-office connection of that name: this desk cannot reach the back office "
                          "until they do.")
        .arg(link);
}

void SaveParameterTexts(Con3& con, const ParameterTexts& texts)
{
    if (const auto problem = CheckParameterTexts(texts))
        throw DbError(problem->message);
    QStringList assignments;
    QVariantList values;
    const ColumnScale scale(con, QStringLiteral("PARAMETER"));
    // The whole set is written every time, so a caller must pass all the columns: one left out of
    // the map is stored as NULL. Converting can still throw after the checks, for example for a
    // TRADETIME of "abc", and does so before the transaction opens.
    for (const ParameterField& f : ParameterFields()) {
        assignments << f.column + " = ?";
        values << storedValue(scale, f, texts.value(f.column));
    }
    Transaction tx(con);
    // There is no WHERE, as the table is meant to hold a single row. If it holds none, the throw
    // below skips the commit.
    const QSqlQuery q = con.exec(QStringLiteral("UPDATE PARAMETER SET %1").arg(assignments.join(", ")), values);
    if (q.numRowsAffected() < 1)
        throw DbError("PARAMETER holds no row: nothing was saved.");
    tx.commit();
}

} // namespace masters
