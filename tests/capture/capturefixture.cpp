/*
 * Prepares a database and settings for capture tests, and builds the trade lines they feed in.
 * SetUp runs before each test; the test then adds the master rows it needs, writes lines to a file
 * and checks the stored trades through rows, trades or the counts. The line builders start from
 * one complete trade per layout and overwrite chosen fields, so a test states only what differs.
 * Their trade dates match the working date, and the MCX and NCDEX lines carry the member ids from
 * SetUp; changing one side means changing the other.
 */
#include "tests/capture/capturefixture.h"

#include "foundation/con3.h"
#include "foundation/schema/schema.h"

#include <QDir>
#include <QFile>

void CaptureTest::SetUp()
{
    DbTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before the connection is used.
    if (HasFatalFailure())
        return;
    PrepareDatabase(con);
    QDir().mkpath(tempPath("loader"));
    settings.WorkDate = workDate();
    settings.loaderFolder = tempPath("loader");
    // These two ids also stand in mcxLine (field 21) and ncdexLine (field 19).
    settings.McxMemberId = "M1";
    settings.NcdexMemberId = "N1";
    settings.ProCode = "PRO";
}

QString CaptureTest::writeFile(const QString& name, const QStringList& lines, const QString& lineEnd)
{
    const QString path = tempPath(name);
    QFile f(path);
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. The file is
    // opened without Text mode, so the line ends are written exactly as given on every platform.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The last line gets its line end too, and an empty list gives an empty file. Latin-1 writes
    // one byte per character.
    f.write((lines.join(lineEnd) + (lines.isEmpty() ? "" : lineEnd)).toLatin1());
    return path;
}

void CaptureTest::addContract(const QString& exchange, const QString& name, double marketLot, double multiplier)
{
    con.exec("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE, MKTLOT, COMULTIPLIER) VALUES (?, ?, ?, ?)",
             {name, exchange, marketLot, multiplier});
}

void CaptureTest::addUserIdRow(const QString& exchange, const QString& userId, const QString& clientId,
                               const QString& proClient, const QString& ctclId, const QString& idName)
{
    // The user id is stored in BRANCHCODE, the same column that addAcceptedId uses for its id.
    con.exec("INSERT INTO COBRANCHFILE (EXCHANGE, BRANCHCODE, CLIENTID, PROCLIENT, CTCLID, IDNAME) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             {exchange, userId, clientId, proClient, ctclId, idName});
}

void CaptureTest::addAcceptedId(const QString& exchange, const QString& recordType, const QString& id)
{
    // Shares COBRANCHFILE with addUserIdRow, but sets RECORDTYPE and leaves the client columns
    // out.
    con.exec("INSERT INTO COBRANCHFILE (EXCHANGE, BRANCHCODE, RECORDTYPE) VALUES (?, ?, ?)", {exchange, id, recordType});
}

void CaptureTest::addSubId(const QString& exchange, const QString& userId, const QString& clientId, const QString& code)
{
    con.exec("INSERT INTO SUBID (BRANCHCODE, CLIENTID, CODE, EXCHANGE) VALUES (?, ?, ?, ?)",
             {userId, clientId, code, exchange});
}

void CaptureTest::addClient(const QString& code)
{
    // The code doubles as the client's name.
    con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME) VALUES (?, ?)", {code, code});
}

QStringList CaptureTest::rows(const QString& table, const QString& columns, const QString& exchange)
{
    // Columns in neither list are read as text, so a new numeric or date column has to be added
    // here to be compared by value.
    static const QStringList numbers = {"TRADENO", "ORDERNO", "TRN_QTY", "TRADEPRICE", "NETPRICE", "MULTIPLIER",
                                        "STRIKEPRICE", "TRN_SLNO", "TRN_BROK"};
    static const QStringList dates = {"TRADE_DATE", "EXPIRYDATE"};
    // Serials follow the day's rows on SQLite, the reading order on PostgreSQL.
    const QString order = table == "COTRNMAST" ? "TRADENO, TRN_SLNO" : "ROW_ID";
    // Table and column names go into the SQL as they are, so pass fixed names from the test; the
    // exchange is bound as a value. An empty exchange leaves out the filter, as a table without an
    // EXCHANGE column needs.
    QSqlQuery q = exchange.isEmpty()
        ? con.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columns, table, order))
        : con.exec(QStringLiteral("SELECT %1 FROM %2 WHERE EXCHANGE = ? ORDER BY %3").arg(columns, table, order), {exchange});
    return fieldRows(q, columns.split(','), [](const QString& name) {
        if (numbers.contains(name))
            return FieldKind::Number;
        return dates.contains(name) ? FieldKind::Date : FieldKind::Text;
    });
}

qint64 CaptureTest::tradeCount(const QString& exchange)
{
    if (exchange.isEmpty())
        return con.scalar("SELECT COUNT(*) FROM COTRNMAST").toLongLong();
    return con.scalar("SELECT COUNT(*) FROM COTRNMAST WHERE EXCHANGE = ?", {exchange}).toLongLong();
}

qint64 CaptureTest::rowsOf(const QString& table)
{
    // A table name can't be bound as a parameter, so it passes through checkedIdentifier before it
    // joins the SQL.
    return con.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Con3::checkedIdentifier(table))).toLongLong();
}

namespace {

// Works on its own copy of the fields. `base` is the number of the first field: with base 1, field
// 35 is index 34; with base 0, it is index 35. A field number must not be below `base`. Texts are
// joined without quoting, so a comma inside one makes an extra field.
QString withChanges(QStringList fields, const std::map<int, QString>& changes, int base)
{
    for (const auto& [field, text] : changes) {
        // A change past the end lengthens the line with empty fields: field 27 of the 26-field
        // NCDEX line is index 26, so one field is added. Tests can build overlong lines this way.
        while (fields.size() <= field - base)
            fields << QString();
        fields[field - base] = text;
    }
    return fields.join(',');
}

} // namespace

QString mcxLine(const std::map<int, QString>& changes)
{
    // Fields not set below stay empty but keep their commas, so the positions hold.
    QStringList f(36);
    f[0] = "101";                       // 1 trade number
    f[1] = "11";                        // 2 status
    f[3] = "FUTCOM";                    // 4
    f[4] = "GOLD";                      // 5
    f[5] = "05FEB2024";                 // 6 expiry
    f[13] = "U1";                       // 14 user id
    f[15] = "1";                        // 16 side
    f[16] = "2";                        // 17 quantity in contracts
    f[17] = "62000.50";                 // 18 price
    f[19] = "C1";                       // 20 client id
    f[20] = "M1";                       // 21 member id
    f[24] = "05 JAN 2024 10:00:01";     // 25 trade date and time
    f[26] = "5001";                     // 27 order number
    f[34] = "1234567890123456";         // 35 CTCL id
    return withChanges(f, changes, 1);
}

QString ncdexLine(const std::map<int, QString>& changes)
{
    // Same numbering from 1 as mcxLine, but different positions: the price is field 16 here and
    // field 18 there.
    QStringList f(26);
    f[0] = "201";
    f[1] = "11";
    f[2] = "FUTCOM";
    f[3] = "SOYBEAN";
    f[4] = "20FEB2024";
    f[11] = "NU1";                      // 12 user id
    f[13] = "1";                        // 14 side
    f[14] = "300";                      // 15 quantity
    f[15] = "4500";                     // 16 price
    f[17] = "NC1";                      // 18 client id
    f[18] = "N1";                       // 19 member id
    f[21] = "05 JAN 2024 11:00:00";     // 22 trade date and time
    f[23] = "7001";                     // 24 order number
    f[25] = "9999999999";               // 26 CTCL id
    return withChanges(f, changes, 1);
}

QString tavroLine(const std::map<int, QString>& changes)
{
    QStringList f(23);
    f[2] = "TC1";                               // client id
    f[4] = "05FEB2009";                         // expiry
    // From the 10th character on, this reads "301"; the trade number below gives "401" in the same
    // way.
    f[7] = "ORD000000301";                      // order number from its 10th character
    f[11] = "150.25";                           // price
    f[14] = "BUY";
    f[15] = "3";                                // contracts
    f[16] = "F";
    f[17] = "ZINC";
    // Day first: this is 5 January, the working date.
    f[19] = "05/01/2024 09:30:15";              // trade date and time
    f[20] = "TRD000000401";                     // trade number from its 10th character
    // The part after the last "." is "EFGHIJ".
    f[21] = "AB.CD.EFGHIJ";                     // user id after the last "."
    f[22] = "T1";                               // member id
    return withChanges(f, changes, 0);
}

QString mcxOtherLine(const std::map<int, QString>& changes)
{
    QStringList f(25);
    f[0] = "501";                               // trade number
    f[3] = "FUTCOM";
    f[5] = "05FEB2024";
    f[8] = "SILVER";
    // One field serves as both ids, so a change to position 13 alters the client and the user
    // together.
    f[13] = "OC1";                              // client id, also the user id
    f[14] = "1";                                // side
    f[15] = "2";                                // contracts
    f[16] = "72000";                            // price
    // Month first, unlike the date in mcxLine.
    f[23] = "JAN 05 2024 10:11:12";             // trade date and time
    f[24] = "9001";                             // order number
    return withChanges(f, changes, 0);
}
