/*
 * Copies the PARAMETER row into the desk's settings, applying a rule for NULL to each column.
 * ParameterRow runs the query once, and its accessors carry the rules: refuse NULL, substitute a
 * text, keep the old value or give zero. LoadParameters assigns straight into the caller's structs
 * in sequence, and takes the start-up values only when given a place for them. ReadRefTime queries
 * again for the interval alone.
 */
#include "foundation/context/parameters.h"

#include "foundation/con3.h"
#include "foundation/dates.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

class ParameterRow {
public:
    explicit ParameterRow(Con3& con)
        : m_query(con.exec("SELECT * FROM PARAMETER LIMIT 1"))
    {
        // A fresh query stands before its first row; next moves onto it, and value later reads
        // from that position. The query is therefore kept as a member as long as the accessors are
        // used.
        if (!m_query.next())
            throw DbError("PARAMETER holds no row.");
        m_record = m_query.record();
    }

    QVariant value(const char* column) const
    {
        const int i = m_record.indexOf(QLatin1String(column));
        // An unknown column is an error of its own here; otherwise its invalid QVariant would pass
        // for NULL and quietly receive a default.
        if (i < 0)
            throw DbError(QStringLiteral("PARAMETER has no column %1.").arg(QLatin1String(column)));
        return m_query.value(i);
    }
    QVariant required(const char* column) const
    {
        QVariant v = value(column);
        if (v.isNull())
            throw DbError(QStringLiteral("PARAMETER.%1 is empty.")
                              .arg(QLatin1String(column)));
        return v;
    }
    QString text(const char* column, const QString& whenNull) const
    {
        const QVariant v = value(column);
        return v.isNull() ? whenNull : v.toString();
    }
    void keep(const char* column, QString& setting) const
    {
        // On NULL the caller's text stays, so a reload into settings already in force keeps the
        // member id they had.
        const QVariant v = value(column);
        if (!v.isNull())
            setting = v.toString();
    }
    double number(const char* column) const
    {
        const QVariant v = value(column);
        return v.isNull() ? 0.0 : v.toDouble();
    }

private:
    QSqlQuery m_query;
    QSqlRecord m_record;
};

QString numberText(const QVariant& v)
{
    // Up to 15 significant digits without trailing zeros: 1.0 gives "1" and 2.50 gives "2.5".
    return QString::number(v.toDouble(), 'g', 15);
}

} // namespace

void LoadParameters(Con3& con, DeskSettings& s, StartupParameters* startup)
{
    // One row object serves the whole load, so the values come from a single read of the table.
    const ParameterRow row(con);
    s.McxTradeFile = row.required("TRADEFILE").toString();
    s.NcdexTradeFile = row.text("NTRADEFILE", {});
    s.ComLink = row.text("COM_LINK", {});
    s.McxPriceFile = row.required("RATEFILE").toString();
    s.NcdexPriceFile = row.text("NRATEFILE", {});
    s.ProCode = row.required("PROCODE").toString();
    // Without startup the column is not examined, so a NULL REFTIME cannot fail such a load.
    if (startup)
        startup->RefTime = row.required("REFTIME").toDouble();
    row.keep("MEMBERID", s.McxMemberId);
    row.keep("NMEMBERID", s.NcdexMemberId);
    // Only a capital "Y" turns this on; NULL converts to an empty text and so means off.
    s.UserIdWiseImport = row.value("USERIDIMP").toString() == QLatin1String("Y");
    const QVariant closeDate = row.value("PCLOSDATE");
    s.PrevCloseDate = closeDate.isNull() ? QString() : dates::toDmy(Con3::toDate(closeDate));
    // The defaults differ: on NULL this exchange is off, while MCX below is on.
    s.NcdexEnabled = row.text("NCDEXENABLE", "N");
    s.McxEnabled = row.text("MCXENABLE", "Y");
    if (startup) {
        startup->McxDeposit = row.number("MCX_DEPOSIT");
        startup->NcdexDeposit = row.number("NCDEX_DEPOSIT");
        startup->McxUsedDeposit = row.number("MCX_USED_DEPOSIT");
        startup->NcdexUsedDeposit = row.number("NCDEX_USED_DEPOSIT");
    }
    s.ExpoMarginMode = row.required("EXPOMGN_CAL").toString();
    s.CtclIdFlag = row.required("CTCLIDFLAG").toString();
    s.OldExpiry = row.text("OLDEXP", {});
    s.NewExpiry = row.text("NEWEXP", {});
    s.McxPriceMode = row.required("VANTRO_NEW").toString();
    if (startup) {
        const QVariant width = row.value("GRID1_WIDTH");
        // NULL stays distinct from a stored 0, which is passed on as a width.
        startup->Grid1Width = width.isNull() ? std::nullopt : std::optional<int>(width.toInt());
    }
    s.TavroPriceFile = row.text("TRATEFILE", {});
    s.TavroTradeFile = row.text("TTRADEFILE", {});
    s.TavroEnabled = row.text("TAVROENABLE", "N");
    s.AddMarginOnNet = row.text("ADDMAR_NET", "N");
    s.McxOtherFormat = row.text("MCX_OTHER", "N");
    s.BroadcastRates = row.text("BR_RATE", "N");
    const QVariant divideBy = row.value("DIVI_BY");
    s.DivideBy = divideBy.isNull() ? QStringLiteral("1") : numberText(divideBy);
    s.MultiplyBy = row.text("MULTI_BY", "N");
    s.NcdexSpread = row.text("NCDEX_SPREAD", "N");
    if (startup)
        startup->RealtimeFinancial = row.required("REALTIMEFINANCIAL").toString();
}

double ReadRefTime(Con3& con)
{
    // Builds a new ParameterRow on each call, so a value changed since the load is seen, and no
    // DeskSettings is touched.
    return ParameterRow(con).required("REFTIME").toDouble();
}
