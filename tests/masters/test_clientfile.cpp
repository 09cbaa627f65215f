/*
 * Covers the comma-separated client file that moves PARTYMST rows between two databases, through
 * its two dialogs and through importClients itself. The round trip seeds backOffice, exports from
 * there, imports through con and reads the desk's table back. Dialog steps fill the boxes, fire
 * the click handlers and compare the texts a BoxRecorder gathered, which is cleared wherever a
 * step needs a fresh list. Bad files go straight to importClients, which reports them by throwing
 * DbError.
 */
#include "foundation/con3.h"
#include "masters/clientfile.h"
#include "masters/ui/clntexchange.h"
#include "tests/daystart/depositfixture.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <algorithm>

using namespace masters;

// A desk and, beside it, the back office that the local settings name BOFFICE.
class ClientFileTest : public DepositTest {
protected:
    // The fields follow the order of clientFileColumns(), and there must be eleven of them to
    // match the eleven placeholders. An empty field is bound as a typed NULL, so the export also
    // meets columns that hold no value.
    void boClientRow(const QStringList& fields)
    {
        QVariantList values;
        for (const QString& f : fields)
            values << (f.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(f));
        backOffice.exec(QStringLiteral("INSERT INTO PARTYMST (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                            .arg(clientFileColumns().join(", ")),
                        values);
    }
    // ASSERT works only in void functions, so a file that cannot be opened is reported by EXPECT
    // and the caller goes on with an empty array. Without the Text flag the line endings arrive as
    // they stand in the file.
    QByteArray readFile(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    }
    // The desk's clients as "code|name|branch|group code", by code.
    QStringList deskClients()
    {
        // A NULL reads as an empty string, so a client without branch and group gives
        // "B3|TwoLines||".
        QSqlQuery q = con.exec("SELECT PAR_CODE, PAR_NAME, BRANCHIND, GROUPCODE FROM PARTYMST ORDER BY PAR_CODE");
        QStringList out;
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString()}
                       .join('|');
        return out;
    }
};
INSTANTIATE_DB_TEST(ClientFileTest);

TEST(ClientFileName, EndsInTxtWithLetterCaseCounting)
{
    EXPECT_EQ(exportFileName("clients.txt"), "clients.txt");
    EXPECT_EQ(exportFileName("clients"), "clients.txt");
    EXPECT_EQ(exportFileName("clients.TXT"), "clients.TXT.txt");
    // Only the very end of the name counts; a ".txt" in the middle does not spare it the ending.
    EXPECT_EQ(exportFileName("clients.txt.old"), "clients.txt.old.txt");
}

// The road of a client master from one database to another: exported from
// the back office, imported into the desk, imported again to no effect.
TEST_P(ClientFileTest, ExportThenImportMovesTheClients)
{
    // Commas would split a field in two, so the export drops them, and the apostrophe as well:
    // "O'Brien, Sons" must arrive as "OBrien Sons".
    boClientRow({"B1", "O'Brien, Sons", "12, Hill Road", "", "", "", "022-1", "G1", "NORTH", "Sundry Debtors/Creditors",
              "Clients"});
    boClientRow({"B2", "Plain Name", "", "", "", "", "", "", "SOUTH", "", ""});
    // A line break inside a name would tear one client into two lines of the file, so it has to
    // vanish.
    boClientRow({"B3", "Two\nLines", "", "", "", "", "", "", "", "", ""});
    // The desk has its own B2 before the import, which makes it the one code to be skipped.
    con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, BRANCHIND) VALUES ('B2', 'Desk Own', 'EAST')");

    clnt_export out(con, tempPath("kelvora.ini"));
    EXPECT_EQ(out.windowTitle(), "BF Position Export");
    BoxRecorder boxes;
    // Both the file name and the connection are missing here, and only the file name is reported,
    // so that check comes first.
    out.Command1_Click();
    EXPECT_EQ(boxes.texts(), QStringList({"Validate: Export File is Missing!"}));
    out.Text2->setText(tempPath("clients"));
    out.Command1_Click();
    EXPECT_EQ(boxes.texts().last(), "Error: Not connected to a database: connect first");
    out.Text1->setText("NOPE");
    out.Command3_Click();
    EXPECT_TRUE(boxes.texts().last().startsWith("Error: The back-office link NOPE is not among"))
        << boxes.texts().last().toStdString();

    boxes.boxes.clear();
    out.Text1->setText("BOFFICE");
    out.Command3->click();
    out.Command1->click();
    EXPECT_EQ(boxes.texts(), QStringList({"Message: Successfully Connected to BOFFICE",
                                          "Message: Position Exported Successfully"}));
    EXPECT_EQ(out.Text3->text(), "3");
    // Each client line ends in a newline, so the split yields one empty piece after the last
    // client; it is taken off before comparing.
    QByteArrayList lines = readFile(tempPath("clients.txt")).split('\n');
    EXPECT_EQ(lines.takeLast(), "");
    // Row order is not part of what is tested.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, QByteArrayList({"B1,OBrien Sons,12 Hill Road,,,,022-1,G1,NORTH,Sundry Debtors/Creditors,Clients",
                                     "B2,Plain Name,,,,,,,SOUTH,,", "B3,TwoLines,,,,,,,,,"}));

    clnt_import in(con);
    EXPECT_EQ(in.windowTitle(), "BF Position Import");
    boxes.boxes.clear();
    in.Command1_Click();
    EXPECT_EQ(boxes.texts(), QStringList({"Validate: File Name is Missing!"}));
    // Replaces the file dialog, which would wait for a user, and answers with the path the export
    // wrote.
    in.chooseFile = [&](QWidget*, const QString&) { return std::optional<QString>(tempPath("clients.txt")); };
    in.Command3->click();
    EXPECT_EQ(in.Text2->text(), tempPath("clients.txt"));
    boxes.boxes.clear();
    in.Command1->click();
    EXPECT_EQ(boxes.texts(),
              QStringList({"Message: Position File Imported Successfully\n2 of 3 clients added. 1 codes already in the "
                           "client master were left as they were."}));
    EXPECT_EQ(in.Text3->text(), "3");
    // B2 keeps the desk's name and branch, so a skipped code is not updated either. "Clients" on
    // B1 comes from the 11th field.
    EXPECT_EQ(deskClients(), QStringList({"B1|OBrien Sons|NORTH|Clients", "B2|Desk Own|EAST|", "B3|TwoLines||"}));

    boxes.boxes.clear();
    in.Command1->click();
    EXPECT_EQ(boxes.texts(),
              QStringList({"Message: Position File Imported Successfully\n0 of 3 clients added. 3 codes already in the "
                           "client master were left as they were."}));
    EXPECT_EQ(deskClients().size(), 3);
}

// A file is read and checked whole before anything is written: one bad line
// refuses it, naming the file, the line and the field.
TEST_P(ClientFileTest, ABadLineRefusesTheWholeFile)
{
    // This valid line stands ahead of the bad one in most cases. An import that wrote while
    // reading would leave A1 behind, and the empty-table check after the loop would fail.
    const QByteArray good = "A1,First,,,,,,,NORTH,,\n";
    const struct {
        QByteArray text;
        QString error; // after "Line n of <file>: "
    } cases[] = {
        {good + "A2,Second,,,,,,,SOUTH,\n", "Line 2 of %1: 10 fields, at least 11 needed"},
        {good + "A2,x,,,,,,,,,\nA1,Again,,,,,,,,,\n", "Line 3 of %1: the client code A1 is on line 1 already"},
        {good + ",No Code,,,,,,,,,\n", "Line 2 of %1: the client code (field 1) is empty"},
        {"ABCDEFGHIJK,Long,,,,,,,,,\n", "Line 1 of %1: \"ABCDEFGHIJK\" is longer than the 10 characters of PAR_CODE"},
        {good + "A3,x,,,,," + QByteArray(51, 'P') + ",,,,\n",
         "Line 2 of %1: \"" + QString(51, 'P') + "\" is longer than the 50 characters of PHNOS"},
        {"\n  \n", "The file %1 holds no client line: nothing was imported"},
        {"", "The file %1 holds no client line: nothing was imported"},
    };
    for (const auto& c : cases) {
        const QString path = writeFile("bad.txt", c.text);
        try {
            importClients(con, path);
            // Reached only when importClients returns without throwing, so a file wrongly accepted
            // cannot pass unnoticed.
            ADD_FAILURE() << "refused nothing: " << c.text.toStdString();
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), c.error.arg(path));
        }
    }
    EXPECT_TRUE(deskClients().isEmpty());

    // Blank lines are skipped and fields after the 11th ignored.
    const ClientImport r = importClients(con, writeFile("ok.txt", good + "\r\nA2,Second,,,,,,,SOUTH,,,extra,more\r\n"));
    // Only client lines are counted: the second line holds nothing but a carriage return, so three
    // lines of text give 2.
    EXPECT_EQ(r.lines, 2);
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(deskClients(), QStringList({"A1|First|NORTH|", "A2|Second|SOUTH|"}));

    // The screen shows the refusal in the error box.
    clnt_import in(con);
    in.Text2->setText(tempPath("missing.txt"));
    BoxRecorder boxes;
    in.Command1_Click();
    // ASSERT stops the test here, because the next lines index the first box.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error");
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Cannot open the file " + tempPath("missing.txt")));
}
