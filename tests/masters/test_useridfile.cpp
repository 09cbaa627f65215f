#include "capture/capture.h"
#include "foundation/con3.h"
#include "masters/ui/frmbrimp.h"
#include "masters/useridfile.h"
#include "tests/masters/mastersfixture.h"
#include "tools/tradegen/mcxtradefile.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

using namespace masters;

class UserIdFileTest : public MastersTest {
protected:
    QString writeFile(const QString& name, const QByteArray& text)
    {
        const QString path = tempPath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }
    // Rows as "EXCHANGE|BRANCHCODE|CLIENTID|RECORDTYPE|STATION|PROCLIENT|IDNAME|CTCLID", NULL as "-".
    QStringList stored()
    {
        QSqlQuery q = con.exec("SELECT EXCHANGE, BRANCHCODE, CLIENTID, RECORDTYPE, STATION, PROCLIENT, IDNAME, CTCLID "
                               "FROM COBRANCHFILE ORDER BY ROW_ID");
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < 8; ++c)
                cells << (q.value(c).isNull() ? QStringLiteral("-") : q.value(c).toString());
            out << cells.join('|');
        }
        return out;
    }
    // Runs the screen's import on `path`; returns the boxes shown.
    QStringList import(frmbrimp& form, const QString& path)
    {
        BoxRecorder boxes;
        form.Text1->setText(path);
        form.Command2->click();
        return boxes.texts();
    }
};
INSTANTIATE_DB_TEST(UserIdFileTest);

// The file replaces the whole table, every exchange and record type, as the
// file has it: blanks kept, empty fields NULL, fields after the seventh
// dropped, a heading loaded like any other line.
TEST_P(UserIdFileTest, ImportReplacesTheTableWithTheFile)
{
    con.exec("INSERT INTO COBRANCHFILE (EXCHANGE, BRANCHCODE, CLIENTID, CTCLID) VALUES ('NCDEX', 'OLD', 'C0', '9')");
    con.exec("INSERT INTO COBRANCHFILE (EXCHANGE, BRANCHCODE, RECORDTYPE) VALUES ('MCX', 'OLDA', 'A')");
    frmbrimp form(con);
    EXPECT_EQ(form.windowTitle(), "Branch File Import");
    const QString path = writeFile("ids.txt", "EXCH,USERID,CODE,T,STN,PRO,IDNAME\n"
                                              "MCX, U1 ,c1,,Y,P1,ID1,extra,more\n"
                                              "NCDEX,V9,,V,,,\n");
    EXPECT_EQ(import(form, path), QStringList({"Message: File Successfully Imported"}));
    EXPECT_EQ(form.recimp->text(), "3");
    EXPECT_EQ(stored(), QStringList({"EXCH|USERID|CODE|T|STN|PRO|IDNAME|-", "MCX| U1 |c1|-|Y|P1|ID1|-",
                                     "NCDEX|V9|-|V|-|-|-|-"}));
}

// A refused file changes nothing: the whole file is read and checked first.
TEST_P(UserIdFileTest, BadFilesLeaveTheTableAsItWas)
{
    con.exec("INSERT INTO COBRANCHFILE (EXCHANGE, BRANCHCODE, CLIENTID) VALUES ('MCX', 'KEEP', 'C1')");
    const QStringList before = stored();
    frmbrimp form(con);
    const QString good = "MCX,U1,C1,,N,P1,ID1\n";
    struct Case {
        QString name;
        QByteArray text;
        QString box; // the start of the box's text after its title
    };
    const std::vector<Case> cases = {
        {"short.txt", (good + "MCX,U2,C2,,N,P2\n").toUtf8(), "Error: Line 2 of %1: 6 fields, at least 7 needed"},
        {"blank.txt", (good + "\n" + good).toUtf8(), "Error: Line 2 of %1: 1 fields, at least 7 needed"},
        {"empty.txt", "", "Error: Line 1 of %1: the file is empty"},
        {"wide.txt", (good + "MCX,U2,C2345678901,,N,P2,ID2\n").toUtf8(), "Error: Line 2 of %1: \"C2345678901\""},
        {"twice.txt", (good + "MCX,U3,C3,,N,,\nMCX,U1,C9,,N,,\n").toUtf8(),
         "Error: Line 3 of %1: the user id \"U1\" of MCX is mapped on line 1 already"},
    };
    for (const Case& c : cases) {
        const QString path = writeFile(c.name, c.text);
        const QStringList boxes = import(form, path);
        ASSERT_EQ(boxes.size(), 1) << c.name.toStdString();
        EXPECT_TRUE(boxes.front().startsWith(c.box.arg(path))) << boxes.front().toStdString();
        EXPECT_EQ(stored(), before) << c.name.toStdString();
        EXPECT_EQ(form.recimp->text(), "");
    }
    // Prefix and accepted rows may repeat; a mapping of another exchange is another key.
    EXPECT_EQ(import(form, writeFile("repeats.txt", (good + "MCX,U1,X,P,N,,\nMCX,U1,X,P,N,,\nNCDEX,U1,C1,,N,,\n")
                                                        .toUtf8())),
              QStringList({"Message: File Successfully Imported"}));
    EXPECT_EQ(stored().size(), 4);

    EXPECT_EQ(import(form, tempPath("missing.txt")), QStringList({"Validate: Invalid File"}));
    EXPECT_EQ(import(form, tempPath()), QStringList({"Validate: Invalid File"}));
    EXPECT_EQ(stored().size(), 4);
}

// The day start reads the same file with the ID name one field earlier.
TEST_P(UserIdFileTest, TheIdNameFieldIsAnOptionOfTheReader)
{
    const QString path = writeFile("day.txt", "MCX,U1,C1,,N,P1\n");
    EXPECT_THROW(readUserIdFile(con, path), DbError);
    const std::vector<QVariantList> rows = readUserIdFile(con, path, UserIdFileLayout{5});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (QVariantList{"MCX", "U1", "C1", "", "N", "P1", "P1"}));
}

// The road of a trade: the imported map, a generated MCX trade file and a
// capture with "UserID wise Import" ticked. The client-wise id of one pair
// goes before the user id's code; own trades take the pro code.
TEST_P(UserIdFileTest, ImportedMapGivesTheTradesTheirCodes)
{
    tradegen::McxDay day;
    day.clients = 40;
    day.contracts = 10;
    day.userIds = 4;
    day.ownTradeEvery = 10;
    tradegen::insertMcxContracts(con, day);
    QByteArray map;
    for (int u = 0; u < day.userIds; ++u)
        map += QStringLiteral("MCX,%1,MAP%2,,N,OWN%2,\n").arg(tradegen::userId(day, u)).arg(u).toUtf8();
    map += QStringLiteral("MCX,%1,,A,N,,\n").arg(tradegen::userId(day, 0)).toUtf8(); // accepted ids: all four
    for (int u = 1; u < day.userIds; ++u)
        map += QStringLiteral("MCX,%1,,A,N,,\n").arg(tradegen::userId(day, u)).toUtf8();
    EXPECT_EQ(importUserIdFile(con, writeFile("map.txt", map)), 8);
    // Client 5 trades through user id 1.
    con.exec("INSERT INTO SUBID (EXCHANGE, BRANCHCODE, CLIENTID, CODE) VALUES ('MCX', ?, ?, 'SUB5')",
             {tradegen::userId(day, 1), tradegen::clientId(day, 5)});

    QDir().mkpath(tempPath("loader"));
    CaptureSettings s;
    s.WorkDate = day.tradeDate;
    s.loaderFolder = tempPath("loader");
    s.McxMemberId = day.memberId;
    s.ProCode = "PRO";
    s.McxTradeFile = tempPath("trades.txt");
    s.userIdImport = true;
    tradegen::writeMcxLines(s.McxTradeFile, day, 0, 400);
    const CaptureResult r = capture::mcximportCSV(con, s);
    ASSERT_FALSE(r.message.has_value()) << r.message->text.toStdString();
    EXPECT_EQ(r.copiedTrades, 400);

    QSqlQuery q = con.exec("SELECT USERID, ORGCLIENTID, CLIENTCODE FROM COTRNMAST WHERE EXCHANGE = 'MCX'");
    int checked = 0;
    int subIds = 0;
    while (q.next()) {
        const int user = q.value(0).toInt() - 10000;
        const QString orgClient = q.value(1).toString();
        QString expected = QStringLiteral("MAP%1").arg(user);
        if (orgClient == day.memberId)
            expected = QStringLiteral("OWN%1").arg(user);
        else if (orgClient == tradegen::clientId(day, 5))
            expected = QStringLiteral("SUB5"), ++subIds;
        EXPECT_EQ(q.value(2).toString(), expected) << orgClient.toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, 400);
    EXPECT_GT(subIds, 0);
}
