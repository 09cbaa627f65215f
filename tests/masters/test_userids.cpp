#include "foundation/con3.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/gridmodel.h"
#include "foundation/workbook/workbook.h"
#include "masters/ui/cruser.h"
#include "masters/ui/subid.h"
#include "masters/ui/useridhelp.h"
#include "masters/userids.h"
#include "tests/masters/mastersfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

using namespace masters;

class UserIdsTest : public MastersTest {
protected:
    // Rows of COBRANCHFILE as "EXCHANGE|BRANCHCODE|CLIENTID|RECORDTYPE|STATION|PROCLIENT|IDNAME|CTCLID",
    // NULL as "-", in the order they were stored.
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
    void row(const QString& exchange, const QString& userId, const QString& clientId, const QString& type = {},
             const QString& proClient = {}, const QString& ctcl = {}, const QString& idName = {})
    {
        con.exec("INSERT INTO COBRANCHFILE (EXCHANGE, BRANCHCODE, CLIENTID, RECORDTYPE, STATION, PROCLIENT, CTCLID, "
                 "IDNAME) VALUES (?, ?, ?, ?, 'F', ?, ?, ?)",
                 {exchange, userId, clientId, type, proClient, ctcl, idName});
    }
    // The list's user ids, in order.
    static QStringList listed(const GridModel* list, int column = 0)
    {
        QStringList out;
        for (int r = 0; r < list->entryCount(); ++r)
            out << list->text(r, column);
        return out;
    }
    void fill(cruser& form, QRadioButton* type, const QString& userId, const QString& code = {},
              const QString& pro = {}, const QString& idName = {}, const QString& ctcl = {}, bool tick = false)
    {
        type->click();
        form.Text1->setText(userId);
        form.Text2->setText(code);
        form.Text4->setText(pro);
        form.Text5->setText(idName);
        form.Text6->setText(ctcl);
        form.Check1->setChecked(tick);
    }
};
INSTANTIATE_DB_TEST(UserIdsTest);

// Each record type's save: a new key inserts, a stored one updates what the
// type keeps (accepted ids: nothing), and the message is the same.
TEST_P(UserIdsTest, SaveInsertsOrUpdatesByRecordType)
{
    cruser form(con);
    EXPECT_EQ(form.windowTitle(), "Branch Id Maintenance");
    EXPECT_EQ(form.Combo1->currentText(), "MCX");
    EXPECT_EQ(form.list->rowCount(), 15);
    BoxRecorder boxes;
    struct Case {
        QRadioButton* type;
        QStringList boxes; // user id, code, pro, id name, ctcl
        QString expected;  // the key's row afterwards
    };
    const std::vector<Case> cases = {
        {form.Option1, {" U1 ", " C1 ", " P1 ", " N1 ", ""}, "MCX|U1|C1|-|N|P1| N1 |-"},
        {form.Option1, {"U1", "C2", "", "N2", ""}, "MCX|U1|C2|-|N|-|N2|-"},
        {form.Option2, {"U1", "", "", "", ""}, "MCX|U1|-|A|N|-|-|-"},
        {form.Option2, {" U1", "", "", "", ""}, "MCX|U1|-|A|N|-|-|-"}, // stored already: nothing written
        {form.Option3, {"U1", "PX", "PP", "", ""}, "MCX|U1|PX|P|N|PP|-|-"},
        {form.Option3, {"U1", "PY", "", "", ""}, "MCX|U1|PY|P|N|-|-|-"},
        {form.Option4, {"CL9", "", "", "", ""}, "MCX|CL9|-|V|N|-|-|-"},
        {form.Option5, {"U1", "MX", "", "", ""}, "MCX|U1|MX|M|N|-|-|-"},
        {form.Option5, {"U1", "MY", "", "", ""}, "MCX|U1|MY|M|N|-|-|-"},
    };
    for (const Case& c : cases) {
        fill(form, c.type, c.boxes[0], c.boxes[1], c.boxes[2], c.boxes[3], c.boxes[4]);
        form.Command2->click();
        EXPECT_EQ(boxes.texts().last(), "Message: Successfully Updated") << c.expected.toStdString();
        EXPECT_TRUE(stored().contains(c.expected)) << c.expected.toStdString() << stored().join('\n').toStdString();
        EXPECT_EQ(form.Text1->text(), "");
        EXPECT_EQ(form.Text2->text(), "");
    }
    EXPECT_EQ(stored().size(), 5);
    // The list shows the chosen type's rows after a save.
    EXPECT_EQ(listed(form.list), QStringList({"U1"}));

    // An empty user id writes nothing and says nothing.
    const qsizetype shown = boxes.boxes.size();
    fill(form, form.Option1, "  ", "C3");
    form.Command2_Click();
    EXPECT_EQ(boxes.boxes.size(), std::size_t(shown));
    EXPECT_EQ(stored().size(), 5);
}

// The CTCL tick makes the CTCL id part of the key; a save that would leave
// two mapping rows of one user id and CTCL id is refused, naming them.
TEST_P(UserIdsTest, CtclTickAndRepeatedMappingsRefused)
{
    cruser form(con);
    BoxRecorder boxes;
    fill(form, form.Option1, "U1", "C1", "", "", "");
    form.Command2_Click();
    fill(form, form.Option1, "U1", "C7", "", "", "7", true);
    form.Command2_Click(); // a second row for terminal 7
    fill(form, form.Option1, "U1", "C8", "", "", "7", true);
    form.Command2_Click(); // updates terminal 7's row only
    EXPECT_EQ(stored(), QStringList({"MCX|U1|C1|-|N|-|-|-", "MCX|U1|C8|-|N|-|-|7"}));
    EXPECT_EQ(listed(form.list, cruser::CtclColumn), QStringList({"", "7"}));

    // Without the tick every row of the user id would take CTCL id 9.
    fill(form, form.Option1, "U1", "C9", "", "", "9");
    form.Command2_Click();
    ASSERT_EQ(boxes.boxes.back().title, "Validate");
    EXPECT_TRUE(boxes.boxes.back().text.contains("U1 with CTCL id 9")) << boxes.boxes.back().text.toStdString();
    // With the tick and no CTCL id: a second row without one.
    fill(form, form.Option1, "U1", "C9", "", "", "", true);
    form.Command2_Click();
    EXPECT_TRUE(boxes.boxes.back().text.contains("U1 without a CTCL id")) << boxes.boxes.back().text.toStdString();
    EXPECT_EQ(form.Text2->text(), "C9"); // the boxes stay for a correction
    EXPECT_EQ(stored(), QStringList({"MCX|U1|C1|-|N|-|-|-", "MCX|U1|C8|-|N|-|-|7"}));

    // Another exchange is another key.
    form.Combo1->setCurrentText("NCDEX");
    fill(form, form.Option1, "U1", "C5");
    form.Command2_Click();
    EXPECT_EQ(boxes.texts().last(), "Message: Successfully Updated");

    // Values too wide for their columns are refused before anything is written.
    fill(form, form.Option1, "U2", "C12345678901", "", "", "");
    form.Command2_Click();
    EXPECT_EQ(boxes.boxes.back().title, "Validate");
    EXPECT_TRUE(boxes.boxes.back().text.contains("CLIENTID")) << boxes.boxes.back().text.toStdString();
    fill(form, form.Option1, "U2", "C2", "", "IDNAME12345");
    form.Command2_Click();
    EXPECT_TRUE(boxes.boxes.back().text.contains("IDNAME")) << boxes.boxes.back().text.toStdString();
    fill(form, form.Option2, "U234567890123456");
    form.Command2_Click();
    EXPECT_TRUE(boxes.boxes.back().text.contains("BRANCHCODE")) << boxes.boxes.back().text.toStdString();
    EXPECT_EQ(stored().size(), 3);
}

TEST_P(UserIdsTest, DeleteNarrowsByCodeProCodeAndCtcl)
{
    row("MCX", "U1", "C1", {}, "P1");
    row("MCX", "U1", "C2", {}, "P2", "5");
    row("MCX", "U1", "C2", {}, "P3", "6");
    row("MCX", "U1", "X", "P");
    row("NCDEX", "U1", "C1");
    cruser form(con);
    BoxRecorder boxes;
    fill(form, form.Option1, "U1", "C2", "", "", "6", true);
    form.Command3->click();
    EXPECT_EQ(boxes.texts().last(), "Message: Successfully Deleted");
    EXPECT_EQ(stored().size(), 4);
    fill(form, form.Option1, "U1", "", "P2");
    form.Command3_Click();
    EXPECT_EQ(stored(), QStringList({"MCX|U1|C1|-|F|P1|-|-", "MCX|U1|X|P|F|-|-|-", "NCDEX|U1|C1|-|F|-|-|-"}));
    // The tick with an empty CTCL id matches no row.
    fill(form, form.Option1, "U1", "", "", "", "", true);
    form.Command3_Click();
    EXPECT_EQ(stored().size(), 3);
    fill(form, form.Option1, " U1 ", "C1");
    form.Command3_Click();
    fill(form, form.Option3, "U1");
    form.Command3_Click();
    EXPECT_EQ(stored(), QStringList({"NCDEX|U1|C1|-|F|-|-|-"}));
    EXPECT_EQ(boxes.texts().last(), "Message: Successfully Deleted");
}

// The list: the exchange's rows of the type, narrowed by a prefix of the
// chosen column, blind to case; other types and exchanges stay out.
TEST_P(UserIdsTest, SearchListsByPrefixOfTheChosenColumn)
{
    row("MCX", "ab1", "Cx1", {}, "Pa", "111", "Nm1");
    row("MCX", "AB2", "cX2", {}, "pA", "112", "nM2");
    row("MCX", "XAB", "ZAB", {}, "ZAB", "211", "ZAB");
    row("MCX", "AB3", "C3", "A");
    row("NCDEX", "AB4", "C4");
    row({}, "AB5", "C5");
    cruser form(con);
    EXPECT_EQ(listed(form.list), QStringList({"ab1", "AB2", "XAB"}));
    struct Case {
        QRadioButton* column;
        QString text;
        QStringList userIds;
    };
    for (const Case& c : std::vector<Case>{{form.Option6, "aB", {"ab1", "AB2"}},
                                           {form.Option7, "cx", {"ab1", "AB2"}},
                                           {form.Option8, "PA", {"ab1", "AB2"}},
                                           {form.Option9, "11", {"ab1", "AB2"}},
                                           {form.Option10, "NM2", {"AB2"}},
                                           {form.Option7, "AB", {}},
                                           {form.Option6, "%", {}},
                                           {form.Option6, "", {"ab1", "AB2", "XAB"}}}) {
        c.column->click();
        form.Text10->setText(QStringLiteral("?"));
        form.Text10->setText(c.text); // every change refills
        EXPECT_EQ(listed(form.list), c.userIds) << c.text.toStdString();
    }
    form.Option2->click(); // another type: refilled only by the next change
    EXPECT_EQ(listed(form.list).size(), 3);
    form.Text10->setText("A");
    EXPECT_EQ(listed(form.list), QStringList({"AB3"}));
    form.Option1->click();
    form.Text10->clear();
    form.Combo1->setCurrentText("NCDEX");
    form.Combo1_Click();
    EXPECT_EQ(listed(form.list), QStringList({"AB4"}));

    // Print prints the listed rows.
    QString pdf = tempPath("list.pdf");
    form.choosePrinter = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    form.Command4->click();
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(5).startsWith("%PDF"));
}

// Loading a typed user id and picking a list row fill the boxes from the
// stored row.
TEST_P(UserIdsTest, TypedUserIdAndPickedRowFillTheBoxes)
{
    con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME) VALUES ('C1', 'First Client')");
    row("MCX", " U1", " C1 ", {}, " P1 ", "77", " N1 ");
    row("MCX", "U1", "PX", "P", " PP ");
    cruser form(con);
    form.Text1->setText("U1");
    form.showdata();
    EXPECT_EQ(form.Text2->text(), "C1");
    EXPECT_EQ(form.Text3->text(), "First Client");
    EXPECT_EQ(form.Text4->text(), "P1");
    EXPECT_EQ(form.Text5->text(), "N1");
    EXPECT_EQ(form.Text6->text(), "77");
    form.Option3->click();
    form.showdata();
    EXPECT_EQ(form.Text2->text(), "PX");
    EXPECT_EQ(form.Text4->text(), " PP ");
    form.Option5->click(); // the margin prefix keeps the pro-client text, disabled
    EXPECT_FALSE(form.Text4->isEnabled());
    EXPECT_EQ(form.Text4->text(), " PP ");
    form.showdata(); // no "M" row: the boxes are emptied
    EXPECT_EQ(form.Text2->text(), "");
    form.Option2->click();
    EXPECT_FALSE(form.Text2->isEnabled());

    form.Option1->click();
    form.Grid1_DblClick(0);
    EXPECT_EQ(form.Text1->text(), " U1");
    EXPECT_EQ(form.Text2->text(), " C1 ");
    EXPECT_TRUE(form.Check1->isChecked());
    form.Grid1_DblClick(5); // an empty row reads no row
    EXPECT_EQ(form.Text1->text(), "");
    EXPECT_EQ(form.Text2->text(), "");
}

// The user-id list and its export: exact, upper-cased filters.
TEST_P(UserIdsTest, UserIdListFiltersAndExports)
{
    row("MCX", "U1", "C1", {}, "P1", "", "N1");
    row("MCX", "U2", "C2", {}, "P2");
    row("MCX", "u3", "C3", {}, "p3");
    row("MCX", "U1", "X", "P");
    row("NCDEX", "U1", "C1");
    useridhelp list(con, "MCX", "");
    EXPECT_EQ(list.windowTitle(), "Branch UserId List");
    EXPECT_EQ(listed(list.list), QStringList({"U1", "U2", "u3"}));
    list.Text1->setText("u1");
    list.Command1->click();
    EXPECT_EQ(listed(list.list), QStringList({"U1"}));
    list.Text1->setText("U");
    list.Command1_Click();
    EXPECT_EQ(listed(list.list), QStringList());
    list.Text1->clear();
    list.Text2->setText("p3"); // stored in lower case: upper-cased filters miss it
    list.Command1_Click();
    EXPECT_EQ(listed(list.list), QStringList());
    list.Text2->setText("p2");
    list.Command1_Click();
    EXPECT_EQ(listed(list.list), QStringList({"U2"}));
    useridhelp prefixes(con, "MCX", "P");
    EXPECT_EQ(listed(prefixes.list, 2), QStringList({"P"}));

    list.Text2->clear();
    list.Command1_Click();
    BoxRecorder boxes;
    const QString file = tempPath("ids.xlsx");
    list.chooseExportFile = [&](QWidget*) { return std::optional<QString>(file); };
    list.Picture1->click();
    EXPECT_EQ(boxes.boxes.back().text, "File Exported Successfully.");
    const workbook::Sheet sheet = workbook::readSheet(file, "Data");
    EXPECT_EQ(sheet.headings, QStringList({"UserID", "A/C Code", "Type", "ProClient", "IDName", "CTCL ID"}));
    ASSERT_EQ(sheet.rows.size(), 3u);
    EXPECT_EQ(sheet.cell(0, 0).toString(), "U1");
    EXPECT_EQ(sheet.cell(0, 4).toString(), "N1");
    EXPECT_EQ(sheet.cell(2, 3).toString(), "p3");

    list.chooseExportFile = [&](QWidget*) { return std::optional<QString>(tempPath("no/such/folder/x.xlsx")); };
    list.Picture1_Click();
    EXPECT_TRUE(boxes.boxes.back().text.startsWith("Error On File Export.")) << boxes.boxes.back().text.toStdString();
}

TEST_P(UserIdsTest, ClientWiseIdsSaveTrimmedAndDeleteAsTyped)
{
    auto subIds = [this] {
        QSqlQuery q = con.exec("SELECT EXCHANGE, BRANCHCODE, CLIENTID, CODE FROM SUBID ORDER BY BRANCHCODE, CLIENTID");
        QStringList out;
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString()}
                       .join('|');
        return out;
    };
    con.exec("INSERT INTO SUBID (EXCHANGE, BRANCHCODE, CLIENTID, CODE) VALUES ('NCDEX', 'N1', 'K1', 'A1')");
    subid form(con);
    EXPECT_EQ(form.windowTitle(), "Client Wise User Id");
    EXPECT_EQ(form.Combo1->currentText(), "");
    EXPECT_EQ(listed(form.list), QStringList({"N1"}));
    BoxRecorder boxes;
    auto enter = [&](const QString& exchange, const QString& user, const QString& code, const QString& account) {
        if (exchange.isEmpty())
            form.Combo1->setCurrentIndex(-1);
        else
            form.Combo1->setCurrentText(exchange);
        form.Text1->setText(user);
        form.Text4->setText(code);
        form.Text2->setText(account);
    };
    enter("MCX", " u1 ", " K1 ", " ACC1 ");
    form.Command2->click();
    EXPECT_EQ(boxes.texts(), QStringList({"Message: Successfully Updated"}));
    EXPECT_EQ(form.Text1->text(), "");
    enter("MCX", "u1", "K1", "ACC2"); // the same pair: only its code changes
    form.Command2_Click();
    EXPECT_EQ(subIds(), QStringList({"NCDEX|N1|K1|A1", "MCX|u1|K1|ACC2"}));
    EXPECT_EQ(listed(form.list), QStringList({"N1"})); // not refilled after a save
    form.Combo1_LostFocus();
    EXPECT_EQ(listed(form.list), QStringList({"u1"}));

    // Any box empty: nothing written, nothing shown.
    for (const QStringList& v : {QStringList{"", "u2", "K2", "A2"}, QStringList{"MCX", " ", "K2", "A2"},
                                 QStringList{"MCX", "u2", "", "A2"}, QStringList{"MCX", "u2", "K2", ""}}) {
        enter(v[0], v[1], v[2], v[3]);
        form.Command2_Click();
    }
    EXPECT_EQ(boxes.boxes.size(), 2u);
    enter("MCX", "u2", "K2", "A123456789012");
    form.Command2_Click();
    EXPECT_EQ(boxes.boxes.back().title, "Error");
    EXPECT_EQ(subIds().size(), 2);

    // Delete compares the boxes as typed: a blank keeps the row.
    enter("MCX", "u1 ", "K1", "ACC2");
    form.Command3_Click();
    EXPECT_EQ(subIds().size(), 2);
    EXPECT_EQ(form.Text1->text(), "");
    enter("MCX", "u1", "K1", "ACC2");
    form.Command3->click();
    EXPECT_EQ(subIds(), QStringList({"NCDEX|N1|K1|A1"}));
    EXPECT_EQ(boxes.boxes.size(), 3u); // deletes show nothing
}

// The maintenance screen opens the list and the client-wise ids over itself.
TEST_P(UserIdsTest, ListAndClientWiseIdsOpenFromTheScreen)
{
    row("NCDEX", "U9", "C9", "V");
    cruser form(con);
    QStringList opened;
    form.showModal = [&](QDialog& shown) {
        opened << shown.objectName();
        if (auto* list = qobject_cast<useridhelp*>(&shown))
            opened << list->v_ex + "/" + list->v_type + "/" + listed(list->list).join(',');
    };
    form.Combo1->setCurrentText("NCDEX");
    form.Option4->click();
    form.Command6->click();
    form.m_clientwise->trigger();
    EXPECT_EQ(opened, QStringList({"useridhelp", "NCDEX/V/U9", "subid"}));
}
