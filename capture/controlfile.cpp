/*
 * Writes the loader's control text for the two bulk trade files and parses such text back into
 * rules. On the way out, sqlfile and sqlfile_NCDEX build the text from a fixed column list with a
 * trim expression for most fields, then save it in one step. On the way back, parseControlText
 * pulls tokens from a Lexer, keeps the one still to be decided in t, and throws ControlSyntaxError
 * at the first thing it does not know. Both sides share one narrow grammar, so a clause or
 * expression added to the written text must also be taught to the parser.
 */
#include "capture/controlfile.h"

#include "foundation/dberror.h"

#include <QRegularExpression>
#include <QSaveFile>

namespace capture {

// The position in this list is the position in the comma-separated line, so inserting or moving a
// name shifts the values of all later columns.
const QStringList& mcxFileColumns()
{
    static const QStringList columns = {
        "TRADENO", "TRADESTATUS", "TEMP14", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "TEMP1", "TEMP2",
        "TEMP3", "TEMP4", "TEMP5", "TEMP6", "TEMP15", "USERID", "TEMP7", "BUYSELLIND", "TRN_QTY",
        "TRADEPRICE", "TEMP8", "ORGCLIENTID", "TMID", "TEMP9", "TEMP10", "TEMP11", "TRADEDATE",
        "TRADETIME", "ORDERNO", "TEMP12", "TEMP13", "TEMP16", "TEMP17", "TEMP18", "TEMP19", "TEMP20",
        "CTCL", "TEMP21"};
    return columns;
}

const QStringList& ncdexFileColumns()
{
    static const QStringList columns = {
        "TRADENO", "TRADESTATUS", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "TEMP1", "TEMP2", "TEMP3",
        "TEMP4", "TEMP5", "TEMP6", "USERID", "TEMP7", "BUYSELLIND", "TRN_QTY", "TRADEPRICE", "TEMP8",
        "ORGCLIENTID", "TMID", "TEMP9", "TEMP10", "TRADEDATE", "TRADETIME", "ORDERNO", "TEMP11", "TEMP12"};
    return columns;
}

namespace {

// These three columns get no trim expression; the loader takes the field's text as it comes.
bool loadedAsIs(const QString& column)
{
    return column == "TRN_QTY" || column == "TRADEPRICE" || column == "ORDERNO";
}

QString header(const QString& tradeFile, const QString& table)
{
    // Both values go into one arg call, so a path that itself holds "%2" is not replaced a second
    // time.
    return QStringLiteral(" options (rows=100,silent=feedback)\n"
                          " Load Data \n"
                          " INFILE '%1'\n"
                          " INTO TABLE SYSADM.%2 TRUNCATE \n"
                          " FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"'\n"
                          " TRAILING NULLCOLS \n")
        .arg(tradeFile, table);
}

// The first field also opens the list: index 0 with TRADENO gives " (TRADENO "trim(:TRADENO)"",
// later ones start with the blank alone. The caller adds the comma or closing bracket.
QString fieldLine(int index, const QString& column, const QString& expression)
{
    QString line = QStringLiteral(" ");
    if (index == 0)
        line += '(';
    line += column;
    if (!expression.isEmpty())
        line += QStringLiteral(" \"%1\"").arg(expression);
    return line;
}

// Only the blanks around the comma differ here. They are part of the expected line layout, while
// parseControlText skips them.
QString commaEnding(const QString& column)
{
    if (column == "TRN_QTY" || column == "TRADEPRICE")
        return QStringLiteral(" ,");
    if (column == "USERID")
        return QStringLiteral(", ");
    return QStringLiteral(",");
}

} // namespace

QString mcxControlText(const QString& tradeFile)
{
    QString text = header(tradeFile, "trcom");
    const QStringList& columns = mcxFileColumns();
    for (int i = 0; i < columns.size(); ++i) {
        const QString& c = columns[i];
        text += fieldLine(i, c, loadedAsIs(c) ? QString() : QStringLiteral("trim(:%1)").arg(c));
        // ORDERNO, at index 26, is the last column with the per-column ending; TEMP12 at 27 and
        // those after it take a blank before the comma, and the last column closes the list.
        if (i < 27)
            text += commaEnding(c);
        else if (i < columns.size() - 1)
            text += QStringLiteral(" ,");
        else
            text += QStringLiteral(" )");
        text += '\n';
    }
    return text;
}

QString ncdexControlText(const QString& tradeFile)
{
    QString text = header(tradeFile, "trcom_ncdex");
    const QStringList& columns = ncdexFileColumns();
    for (int i = 0; i < columns.size(); ++i) {
        const QString& c = columns[i];
        QString expression;
        // The cut comes before the trim, so leading blanks use up part of the width:
        // "ABCDEFGHIJKL" loads as "ABCDEFGHIJ", but with two blanks in front only "ABCDEFGH" is
        // left.
        if (c == "SYMBOL")
            expression = QStringLiteral("trim(substr(:SYMBOL,1,10))");
        else if (c == "TEMP3")
            expression = QStringLiteral("trim(substr(:TEMP3,1,19))");
        else if (!loadedAsIs(c))
            expression = QStringLiteral("trim(:%1)").arg(c);
        text += fieldLine(i, c, expression);
        text += i < columns.size() - 1 ? commaEnding(c) : QStringLiteral(")");
        text += '\n';
    }
    return text;
}

namespace {

void writeControlFile(const QString& controlFile, const QString& tradeFile, const QString& text)
{
    // INFILE takes its name from a single line, so a line break would end the name early and turn
    // the remainder into control text. The test comes before the file is opened, which leaves an
    // existing control file untouched.
    if (tradeFile.contains(QLatin1Char('\n')) || tradeFile.contains(QLatin1Char('\r')))
        throw DbError(QStringLiteral("The trade file's path holds a line break"));
    QSaveFile out(controlFile);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write keeps the previous control file whole.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text) || out.write(text.toLocal8Bit()) < 0 || !out.commit())
        throw DbError(QStringLiteral("Cannot write the control file %1: %2").arg(controlFile, out.errorString()));
}

} // namespace

void sqlfile(const QString& controlFile, const QString& tradeFile)
{
    writeControlFile(controlFile, tradeFile, mcxControlText(tradeFile));
}

void sqlfile_NCDEX(const QString& controlFile, const QString& tradeFile)
{
    writeControlFile(controlFile, tradeFile, ncdexControlText(tradeFile));
}

// ---- reading ----

namespace {

// Quoted tokens hold their text without the quotes; the kind tells which quotes they had. End has
// an empty text.
struct Token {
    enum Kind { Word, Single, Double, Punct, End } kind;
    QString text;
};

class Lexer {
public:
    explicit Lexer(const QString& text) : m_text(text) {}

    // Returns the next token and moves past it. At the end of the text it returns End on every
    // further call, so loops over tokens must test for End.
    Token next()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            return {Token::End, {}};
        const QChar c = m_text.at(m_pos);
        if (c == '\'' || c == '"') {
            // There is no escape: the next quote of the same sort ends the text. The other sort
            // may stand inside, which is how '"' names the double quote as enclosure.
            const int end = m_text.indexOf(c, m_pos + 1);
            if (end < 0)
                throw ControlSyntaxError(QStringLiteral("unterminated quoted text"));
            Token t{c == '\'' ? Token::Single : Token::Double, m_text.mid(m_pos + 1, end - m_pos - 1)};
            m_pos = end + 1;
            return t;
        }
        if (c == '(' || c == ')' || c == ',' || c == '=') {
            ++m_pos;
            return {Token::Punct, QString(c)};
        }
        const int start = m_pos;
        while (m_pos < m_text.size()) {
            const QChar d = m_text.at(m_pos);
            if (d.isSpace() || d == '(' || d == ')' || d == ',' || d == '=' || d == '\'' || d == '"')
                break;
            ++m_pos;
        }
        return {Token::Word, m_text.mid(start, m_pos - start)};
    }

    // The rest of the current line, for the data file's name, which may hold
    // any character but a line end.
    QString restOfLine()
    {
        const int end = m_text.indexOf('\n', m_pos);
        const QString rest = m_text.mid(m_pos, end < 0 ? -1 : end - m_pos);
        // The position stays on the line end itself, which the next call of next() skips as blank
        // space.
        m_pos = end < 0 ? m_text.size() : end;
        return rest;
    }

private:
    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // Held by reference, so the text must outlive the lexer.
    const QString& m_text;
    int m_pos = 0;
};

bool isWord(const Token& t, const char* word)
{
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

void expectWord(Lexer& lx, const char* word)
{
    const Token t = lx.next();
    if (!isWord(t, word))
        throw ControlSyntaxError(QStringLiteral("expected %1, found \"%2\"").arg(QLatin1String(word), t.text));
}

// Accepts ',' in single quotes, but not the same in double quotes, nor an empty or longer text.
QChar singleChar(const Token& t, const char* what)
{
    if (t.kind != Token::Single || t.text.size() != 1)
        throw ControlSyntaxError(QStringLiteral("%1 must be one character in single quotes").arg(QLatin1String(what)));
    return t.text.at(0);
}

// Matches the expression as a whole against the two supported forms. "trim(substr(:SYMBOL,1,10))"
// gives trim, start 1 and length 10; "trim(:SYMBOL)" gives trim and leaves the start at 0. The
// column must already be upper case for the name test at the end.
ControlField parseExpression(const QString& column, const QString& expression)
{
    static const QRegularExpression trimOnly(QStringLiteral("^\\s*trim\\s*\\(\\s*:(\\w+)\\s*\\)\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trimSubstr(
        QStringLiteral("^\\s*trim\\s*\\(\\s*substr\\s*\\(\\s*:(\\w+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)\\s*\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    ControlField f;
    f.column = column;
    QRegularExpressionMatch m = trimOnly.match(expression);
    if (m.hasMatch()) {
        f.trim = true;
    } else if ((m = trimSubstr.match(expression)).hasMatch()) {
        f.trim = true;
        f.substrStart = m.captured(2).toInt();
        f.substrLength = m.captured(3).toInt();
        // A start of 0 is refused because ControlField uses 0 to mean that there is no substr.
        if (f.substrStart < 1)
            throw ControlSyntaxError(QStringLiteral("substr of %1 must start at 1 or later").arg(column));
    } else {
        throw ControlSyntaxError(QStringLiteral("unsupported expression for %1: %2").arg(column, expression));
    }
    if (m.captured(1).toUpper() != column)
        throw ControlSyntaxError(QStringLiteral("the expression of %1 reads another field").arg(column));
    return f;
}

} // namespace

// Clauses are accepted in one fixed order: options, load data, infile, into table, truncate or
// append, fields, enclosure, trailing nullcols, field list. Optional ones read a further token
// into t only when present, so t already holds the start of the next clause when they are absent.
ControlRules parseControlText(const QString& text)
{
    Lexer lx(text);
    ControlRules rules;
    Token t = lx.next();
    if (isWord(t, "options")) {
        // Load options (commit interval, messages) mean nothing to a load
        // that runs in one transaction.
        if (lx.next().text != "(")
            throw ControlSyntaxError(QStringLiteral("expected ( after options"));
        // Skips to the first closing bracket; brackets nested inside the options are not
        // supported.
        while ((t = lx.next()).kind != Token::End && t.text != ")") {}
        if (t.kind == Token::End)
            throw ControlSyntaxError(QStringLiteral("unterminated options"));
        t = lx.next();
    }
    if (!isWord(t, "load"))
        throw ControlSyntaxError(QStringLiteral("expected Load Data"));
    expectWord(lx, "data");
    expectWord(lx, "infile");
    // Taken as a raw line and not as tokens, since a quote inside the path would end a quoted
    // token early. Trimming removes blanks and a carriage return outside the quotes.
    const QString file = lx.restOfLine().trimmed();
    // Two quotes with nothing between them have size 2 and are refused as well.
    if (file.size() < 3 || !file.startsWith('\'') || !file.endsWith('\''))
        throw ControlSyntaxError(QStringLiteral("INFILE needs a file name in single quotes"));
    rules.dataFile = file.mid(1, file.size() - 2);

    expectWord(lx, "into");
    expectWord(lx, "table");
    t = lx.next();
    if (t.kind != Token::Word)
        throw ControlSyntaxError(QStringLiteral("expected a table name"));
    // "SYSADM.trcom" becomes "TRCOM". One owner prefix is allowed; a second point is refused
    // below.
    rules.table = t.text.section('.', -1).toUpper();
    static const QRegularExpression plain(QStringLiteral("^[A-Z_][A-Z0-9_$]*$"));
    if (!plain.match(rules.table).hasMatch() || t.text.count('.') > 1)
        throw ControlSyntaxError(QStringLiteral("invalid table name %1").arg(t.text));

    t = lx.next();
    if (isWord(t, "truncate")) {
        rules.truncate = true;
        t = lx.next();
    } else if (isWord(t, "append")) {
        // Append, or neither word, leaves truncate false.
        t = lx.next();
    }
    if (!isWord(t, "fields"))
        throw ControlSyntaxError(QStringLiteral("expected FIELDS"));
    expectWord(lx, "terminated");
    expectWord(lx, "by");
    rules.separator = singleChar(lx.next(), "the field separator");
    t = lx.next();
    if (isWord(t, "optionally")) {
        expectWord(lx, "enclosed");
        expectWord(lx, "by");
        rules.enclosure = singleChar(lx.next(), "the enclosure");
        t = lx.next();
    }
    if (isWord(t, "trailing")) {
        expectWord(lx, "nullcols");
        rules.trailingNullCols = true;
        t = lx.next();
    }
    if (t.text != "(")
        throw ControlSyntaxError(QStringLiteral("expected the field list"));

    for (;;) {
        t = lx.next();
        if (t.kind != Token::Word)
            throw ControlSyntaxError(QStringLiteral("expected a field name, found \"%1\"").arg(t.text));
        const QString column = t.text.toUpper();
        if (!plain.match(column).hasMatch())
            throw ControlSyntaxError(QStringLiteral("invalid field name %1").arg(t.text));
        t = lx.next();
        ControlField field;
        field.column = column;
        if (t.kind == Token::Double) {
            field = parseExpression(column, t.text);
            t = lx.next();
        }
        // Names are compared in upper case, so "Ctcl" and "CTCL" count as the same field.
        for (const ControlField& other : rules.fields)
            if (other.column == column)
                throw ControlSyntaxError(QStringLiteral("field %1 is listed twice").arg(column));
        rules.fields.push_back(field);
        if (t.text == ")")
            break;
        if (t.text != ",")
            throw ControlSyntaxError(QStringLiteral("expected , or ) after %1").arg(column));
    }
    // Even a closing semicolon is refused, as it would be read as a word.
    if (lx.next().kind != Token::End)
        throw ControlSyntaxError(QStringLiteral("unexpected text after the field list"));
    return rules;
}

} // namespace capture
