// Office Open XML workbooks: a zip package of XML parts, read with minizip's
// unzip and QXmlStreamReader. The system minizip is the one libxlsxwriter
// uses for the desk's exports; QuaZip carries its own copy of the same C
// functions with other signatures, and the two in one process call into
// each other and crash.
#include "foundation/workbook/sheetformats.h"
#include "foundation/workbook/workbook.h"

#include <minizip/unzip.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <limits>

namespace workbook::detail {

namespace {

// An open zip package, closed when it goes.
class Zip {
public:
    // A failed open leaves the handle null. XlsxSource tests for that before it reads a part.
    explicit Zip(const QString& path)
        : m_file(unzOpen64(QFile::encodeName(path).constData()))
    {
    }
    ~Zip()
    {
        if (m_file)
            unzClose(m_file);
    }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;
    // The handle remembers which part is current, and readPart moves it even through a const Zip.
    // Only one part can be read at a time.
    unzFile handle() const { return m_file; }

private:
    unzFile m_file;
};

// Part names compare without regard to case, as the packages' writers vary.
constexpr int kCaseInsensitive = 2;

// Returns the whole inflated part. A missing part gives an empty array if it is optional and a
// WorkbookError if it is required; a part that exists but cannot be read throws in both cases.
QByteArray readPart(const Zip& zip, const QString& path, const QString& part, bool required)
{
    const QByteArray name = part.toUtf8();
    if (unzLocateFile(zip.handle(), name.constData(), kCaseInsensitive) != UNZ_OK) {
        if (!required)
            return {};
        throw WorkbookError(QStringLiteral("The workbook %1 is damaged: it has no part %2.").arg(path, part));
    }
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip.handle(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw WorkbookError(QStringLiteral("The workbook %1 cannot be read (part %2).").arg(path, part));
    // The size the package declares is all that is read: a part that
    // inflates to more fails its check below.
    if (info.uncompressed_size > quint64(kMaxPartBytes))
        throw WorkbookError(QStringLiteral("The workbook %1 is refused: its part %2 inflates to %3 bytes, more than "
                                           "the %4 the desk reads from one part.")
                                .arg(path, part)
                                .arg(info.uncompressed_size)
                                .arg(kMaxPartBytes));
    if (unzOpenCurrentFile(zip.handle()) != UNZ_OK)
        throw WorkbookError(QStringLiteral("The workbook %1 cannot be read (part %2).").arg(path, part));
    // The buffer starts uninitialised; the test on done below makes sure that it is returned only
    // when completely filled.
    QByteArray data(qsizetype(info.uncompressed_size), Qt::Uninitialized);
    qsizetype done = 0;
    int n = 0;
    // Each call may give fewer bytes than asked for, so done moves on by what came, at most 1 MiB
    // a time. Zero means the data ended early, a negative count an error.
    while (done < data.size()
           && (n = unzReadCurrentFile(zip.handle(), data.data() + done, unsigned(std::min<qsizetype>(data.size() - done, 1 << 20))))
                  > 0)
        done += n;
    // Closing checks the part's CRC once all of it was read.
    const int closed = unzCloseCurrentFile(zip.handle());
    if (n < 0 || done != data.size() || closed != UNZ_OK)
        throw WorkbookError(QStringLiteral("The workbook %1 is damaged (part %2).").arg(path, part));
    return data;
}

// For use while the reader holds an error, as both the line and the reason come from it. The line
// counts within the inflated part.
[[noreturn]] void damaged(const QString& path, const QString& part, const QXmlStreamReader& xml)
{
    throw WorkbookError(QStringLiteral("The workbook %1 is damaged: %2, line %3: %4")
                            .arg(path, part)
                            .arg(xml.lineNumber())
                            .arg(xml.errorString()));
}

// A target of a relationship, relative to the folder of the part that holds it.
QString resolvePart(const QString& fromFolder, const QString& target)
{
    // A leading slash means the root of the package, but zip entries are named without it:
    // "/xl/styles.xml" becomes "xl/styles.xml". Otherwise, from folder "xl",
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QDir::cleanPath(fromFolder.isEmpty() ? target : fromFolder + QLatin1Char('/') + target);
}

// "xl/workbook.xml" gives "xl"; a part at the root gives an empty text.
QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

// A part's relationships lie in a _rels folder next to it: "xl/workbook.xml" has
// "xl/_rels/workbook.xml.rels", and a root "workbook.xml" has "_rels/workbook.xml.rels".
QString relsOf(const QString& part)
{
    const QString folder = folderOf(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") + file
           + QStringLiteral(".rels");
}

// Relationship id -> target part.
QHash<QString, QString> relationships(const QByteArray& data, const QString& path, const QString& part,
                                      const QString& fromFolder)
{
    QHash<QString, QString> targets;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        const auto a = xml.attributes();
        // External targets are not parts of the package. Left out, their ids later look up as an
        // empty target.
        if (a.value(QLatin1String("TargetMode")) == u"External")
            continue;
        targets.insert(a.value(QLatin1String("Id")).toString(), resolvePart(fromFolder, a.value(QLatin1String("Target")).toString()));
    }
    // atEnd() is also true after an XML error, so the loop stops quietly at the damage and the
    // error has to be asked for here.
    if (xml.hasError())
        damaged(path, part, xml);
    return targets;
}

// An unknown id gives an empty type, which matches no suffix, so the caller passes over such a
// sheet.
QString typeOfRelationship(const QByteArray& data, const QString& id)
{
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship"
            && xml.attributes().value(QLatin1String("Id")) == id)
            return xml.attributes().value(QLatin1String("Type")).toString();
    }
    return {};
}

// Text of a shared string item or an inline string: its <t> texts, without
// phonetic runs.
QString stringItem(QXmlStreamReader& xml, QStringView endTag)
{
    // Formatted text is split into runs, each with its own <t>; "Net " and "rate" join to "Net
    // rate".
    QString text;
    // Counts the open <rPh> elements. Their <t> holds a reading aid for the text beside it and
    // would otherwise be added to the value.
    int phonetic = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText();
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == endTag)
                break;
        }
    }
    return text;
}

// Cells refer to these strings by position, so an empty item is kept as well; dropping one would
// shift every string after it.
QStringList sharedStrings(const QByteArray& data, const QString& path, const QString& part)
{
    QStringList strings;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings.append(stringItem(xml, u"si"));
    }
    if (xml.hasError())
        damaged(path, part, xml);
    return strings;
}

// Built-in formats are known by id alone and need no entry in the styles part, so dateStyles
// cannot learn of them from a format code.
bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// A number format shows a date or time when it has a date or time letter
// outside quoted text, escapes and bracketed parts ([Red], [$-409]; but
// [h] and [mm] are elapsed times).
bool isDateFormatCode(const QString& code)
{
    bool inQuote = false;
    // Stops at the first sign of a date. "yyyy-mm" is one at its first letter, while 0.00" days"
    // is not, since its letters stand in quotes.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (inQuote) {
            if (c == QLatin1Char('"'))
                inQuote = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuote = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // The character after any of these three is a literal, a width or a fill, not a format
            // letter, so it is stepped over.
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = code.indexOf(QLatin1Char(']'), i);
            const QString inside = code.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            if (!inside.isEmpty() && (inside.front() == QLatin1Char('h') || inside.front() == QLatin1Char('m')
                                      || inside.front() == QLatin1Char('s')))
                return true;
            // An unclosed bracket swallows the rest of the code, so nothing remains to test.
            if (close < 0)
                return false;
            i = close;
        } else {
            switch (c.toLower().unicode()) {
            case 'y': case 'd': case 'h': case 's': case 'm':
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

// For each cell style (index into cellXfs), whether it shows a date.
std::vector<bool> dateStyles(const QByteArray& data, const QString& path, const QString& part)
{
    std::vector<bool> styles;
    // Filled from the <numFmt> elements, which the styles part lists before cellXfs, so the set is
    // ready when the cell styles ask for it.
    QSet<int> customDates;
    QXmlStreamReader xml(data);
    // The part has <xf> elements in other lists too. Only those in cellXfs are what a cell's style
    // number points to; counting others would shift the index.
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"numFmt") {
                const auto a = xml.attributes();
                if (isDateFormatCode(a.value(QLatin1String("formatCode")).toString()))
                    customDates.insert(a.value(QLatin1String("numFmtId")).toInt());
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == u"xf") {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                // One entry for each <xf>, dates or not, so that the position stays the style
                // number.
                styles.push_back(isBuiltInDateFormat(id) || customDates.contains(id));
                // Steps over children such as alignment.
                xml.skipCurrentElement();
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    if (xml.hasError())
        damaged(path, part, xml);
    return styles;
}

// "BC12" -> column 54 (0-based); -1 when the reference has no letters. A
// column past the last a workbook holds gives kMaxColumns, however many
// letters it has.
int columnOfReference(QStringView ref)
{
    // Letters are digits of base 26 with A as 1: for "BC12", B gives 2, C gives 2 * 26 + 3 = 55,
    // and less one that is 54.
    int column = 0;
    qsizetype i = 0;
    for (; i < ref.size(); ++i) {
        const char16_t c = ref[i].unicode();
        int letter = 0;
        if (c >= u'A' && c <= u'Z')
            letter = c - u'A' + 1;
        else if (c >= u'a' && c <= u'z')
            letter = c - u'a' + 1;
        else
            break;
        // Held at kMaxColumns + 1 in each step, so that a long run of letters cannot overflow the
        // int. The result is then kMaxColumns, which addCell refuses. XFD itself comes to 16384
        // and returns 16383.
        column = std::min(column * 26 + letter, kMaxColumns + 1);
    }
    return i == 0 ? -1 : column - 1;
}

// The constructor reads what all sheets share: names, part paths, strings, date styles and the
// date system. Sheet parts are inflated only when readSheet asks for them, and parseSheet relies
// on the shared data being loaded by then.
class XlsxSource : public SheetSource {
public:
    explicit XlsxSource(const QString& path)
        : m_path(path)
        , m_zip(path)
    {
        // An exception here or in readWorkbook still closes the package, because m_zip is a
        // finished member by then.
        if (!m_zip.handle())
            throw WorkbookError(QStringLiteral("The workbook %1 cannot be read as a zip package.").arg(path));
        readWorkbook();
    }

    QStringList sheetNames() const override { return m_names; }

    RawSheet readSheet(int index) const override
    {
        // The index is a place in m_names, which runs in step with m_parts.
        const QString part = m_parts.at(index);
        const QByteArray data = readPart(m_zip, m_path, part, true);
        return parseSheet(data, part);
    }

private:
    void readWorkbook()
    {
        // The usual place, used when the root relationships are missing or name no main document.
        QString workbookPart = QStringLiteral("xl/workbook.xml");
        const QByteArray rootRels = readPart(m_zip, m_path, QStringLiteral("_rels/.rels"), false);
        if (!rootRels.isEmpty()) {
            QXmlStreamReader xml(rootRels);
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship"
                    && xml.attributes().value(QLatin1String("Type")).endsWith(u"/officeDocument")) {
                    workbookPart = resolvePart(QString(), xml.attributes().value(QLatin1String("Target")).toString());
                    break;
                }
            }
        }
        // Targets in the workbook's relationships are relative to this folder, not to the _rels
        // folder they are stored in.
        const QString folder = folderOf(workbookPart);
        const QByteArray book = readPart(m_zip, m_path, workbookPart, true);
        const QString relsPart = relsOf(workbookPart);
        const QByteArray rels = readPart(m_zip, m_path, relsPart, true);
        const QHash<QString, QString> targets = relationships(rels, m_path, relsPart, folder);

        QString stringsPart;
        QString stylesPart;
        {
            // A second pass over the same data, because the map keeps only targets and the strings
            // and styles parts are found by type. The type is matched by its ending, as the
            // address before it can differ.
            QXmlStreamReader xml(rels);
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
                    continue;
                const auto a = xml.attributes();
                const QString target = targets.value(a.value(QLatin1String("Id")).toString());
                if (a.value(QLatin1String("Type")).endsWith(u"/sharedStrings"))
                    stringsPart = target;
                else if (a.value(QLatin1String("Type")).endsWith(u"/styles"))
                    stylesPart = target;
            }
        }

        QXmlStreamReader xml(book);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = xml.attributes();
            if (xml.name() == u"workbookPr") {
                const auto v = a.value(QLatin1String("date1904"));
                // The date system holds for the whole workbook. Day 0 is 01-01-1904 when this is
                // set, so a wrong value would move each date by about four years.
                m_1904 = v == u"1" || v == u"true";
            } else if (xml.name() == u"sheet") {
                // The relationship id is namespaced; its prefix varies.
                QString id;
                for (const auto& attr : a)
                    if (attr.name() == u"id")
                        id = attr.value().toString();
                // Chart sheets hold no table.
                if (typeOfRelationship(rels, id).endsWith(QLatin1String("/worksheet"))) {
                    // Both lists grow together and only here: sheets left out are missing from
                    // both, and one index serves for name and part.
                    m_names << a.value(QLatin1String("name")).toString();
                    m_parts << targets.value(id);
                }
            }
        }
        if (xml.hasError())
            damaged(m_path, workbookPart, xml);

        // A workbook need not have shared strings or styles. Without them the lists stay empty and
        // no number is taken for a date; but a part that is named must exist.
        if (!stringsPart.isEmpty())
            m_strings = sharedStrings(readPart(m_zip, m_path, stringsPart, true), m_path, stringsPart);
        if (!stylesPart.isEmpty())
            m_dateStyles = dateStyles(readPart(m_zip, m_path, stylesPart, true), m_path, stylesPart);
    }

    QVariant numberCell(QStringView text, int style) const
    {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        // Text that is no number is kept as it stands instead of being dropped.
        if (!ok)
            return text.isEmpty() ? QVariant() : QVariant(text.toString());
        // A style number outside the list counts as no date, and the cell stays a plain number.
        if (style >= 0 && std::size_t(style) < m_dateStyles.size() && m_dateStyles[std::size_t(style)])
            return excelSerialToDate(v, m_1904);
        return v;
    }

    RawSheet parseSheet(const QByteArray& data, const QString& part) const
    {
        RawSheet sheet;
        QXmlStreamReader xml(data);
        // Stays null until the first <row>, so a cell found before it is ignored.
        RawRow* row = nullptr;
        int nextRow = 1;
        int nextColumn = 0;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = xml.name();
            if (name == u"row") {
                const auto r = xml.attributes().value(QLatin1String("r"));
                // A row may leave out its number and then follows the one before it. Text that is
                // not a number converts to 0 and is refused below.
                const int number = r.isEmpty() ? nextRow : r.toInt();
                if (number < 1 || number > kMaxRows)
                    throw WorkbookError(QStringLiteral("The workbook %1 is damaged: %2 has a row numbered \"%3\".")
                                            .arg(m_path, part, r.toString()));
                // Read before the push_back, which may move the rows and leave the old pointer
                // dangling; the pointer is set anew right after. The last row's cell count is a
                // good guess for this one.
                const size_t width = row ? row->cells.size() : 0;
                sheet.rows.push_back(RawRow{number, {}});
                row = &sheet.rows.back();
                row->cells.reserve(width);
                nextRow = number + 1;
                nextColumn = 0;
            } else if (name == u"c" && row) {
                const auto a = xml.attributes();
                const int ref = columnOfReference(a.value(QLatin1String("r")));
                // A cell without a reference follows the one before it: after C5, which is column
                // 2, it is column 3.
                const int column = ref < 0 ? nextColumn : ref;
                nextColumn = column + 1;
                // Views into `a`, which lives until the cell is read.
                const QStringView type = a.value(QLatin1String("t"));
                const auto s = a.value(QLatin1String("s"));
                const int style = s.isEmpty() ? 0 : s.toInt();
                QVariant value = readCell(xml, type, style);
                // Dropped only after nextColumn has moved on, so an empty cell still takes its
                // place in the row.
                if (value.isNull())
                    continue;
                addCell(sheet, column, std::move(value), m_path);
            }
        }
        if (xml.hasError())
            damaged(m_path, part, xml);
        return sheet;
    }

    // Reads a <c> element to its end.
    QVariant readCell(QXmlStreamReader& xml, QStringView type, int style) const
    {
        // Value and inline text are collected first and judged by type after the loop, when the
        // element has been consumed. The caller can then go on with the next cell.
        QString v;
        QString inlineText;
        bool hasInline = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                // Only <v> and <is> carry a value. Other children, such as the formula in <f>, are
                // skipped whole, so a formula cell gives its saved result.
                if (xml.name() == u"v")
                    v = xml.readElementText();
                else if (xml.name() == u"is") {
                    inlineText = stringItem(xml, u"is");
                    hasInline = true;
                } else
                    xml.skipCurrentElement();
            } else if (token == QXmlStreamReader::EndElement && xml.name() == u"c") {
                break;
            }
        }
        // A cell without a type is a number; only this branch looks at the style, so only numbers
        // can become dates by their format.
        if (type.isEmpty() || type == u"n")
            return v.isEmpty() ? QVariant() : numberCell(v, style);
        // Here <v> is a position in the shared strings: "3" means the fourth one. A position that
        // is no number or lies outside the list reads as an empty cell.
        if (type == u"s") {
            bool ok = false;
            const int index = v.toInt(&ok);
            if (!ok || index < 0 || index >= m_strings.size())
                return {};
            const QString& text = m_strings.at(index);
            // An empty string becomes NULL, because a variant that holds one is not null and would
            // count as a value in toTable.
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        if (type == u"str")
            return v.isEmpty() ? QVariant() : QVariant(v);
        if (type == u"inlineStr") {
            // Falls back on <v> when the cell has no <is> element.
            const QString& text = hasInline ? inlineText : v;
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        // Anything but "0" is true; a missing value stays NULL.
        if (type == u"b")
            return v.isEmpty() ? QVariant() : QVariant(v.trimmed() != u"0");
        if (type == u"d") {
            // A date stored as ISO text. What does not parse stays as text, and midnight reads as
            // a plain QDate, as with day numbers.
            const QDateTime dt = QDateTime::fromString(v, Qt::ISODate);
            if (!dt.isValid())
                return v.isEmpty() ? QVariant() : QVariant(v);
            return dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
        }
        return {}; // "e": an error value such as #N/A
    }

    QString m_path;
    Zip m_zip;
    QStringList m_names;
    // The part of each sheet, at the same index as its name in m_names.
    QStringList m_parts;
    QStringList m_strings;
    // Indexed by a cell's style number, true where its format shows a date or time.
    std::vector<bool> m_dateStyles;
    bool m_1904 = false;
};

} // namespace

// Opening already reads the workbook's shared parts, so damage there is thrown from here; damage
// in a sheet shows only when that sheet is read.
std::unique_ptr<SheetSource> openXlsx(const QString& path)
{
    return std::make_unique<XlsxSource>(path);
}

} // namespace workbook::detail
