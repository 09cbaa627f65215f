#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class Con3;

// The settings row PARAMETER as the parameter screen edits it. The screen
// shows and writes 32 of its columns; the deposit columns and the client
// grid's width belong to the main window and are never written here.
namespace masters {

enum class ParameterType { Text, Number, Date };

struct ParameterField {
    QString column;
    ParameterType type;
    QString whenNull; // what the screen shows for a NULL
};

// The 32 columns, in the screen's order.
const std::vector<ParameterField>& ParameterFields();

// Column -> the text the screen shows: numbers as "0.5" or "2", dates as
// dd-mm-yyyy, a NULL as its field's whenNull text.
using ParameterTexts = QMap<QString, QString>;

// Reads the row. Throws DbError when there is none.
ParameterTexts ReadParameterTexts(Con3& con);

// The first text Save must refuse.
struct ParameterProblem {
    QString column;  // the box that gets the focus
    QString message; // shown under "Validate"
};

// Checks in this order: the MCX trade file path, the MCX rate file path and
// the PRO code are required; the refresh interval must be a positive number
// (a NULL stops every later start); the three dates must be dates; the span
// divisor must be a positive number.
std::optional<ParameterProblem> CheckParameterTexts(const ParameterTexts& texts);

// The back-office link name is stored as it stands: the row is shared by
// every desk of the database, and another desk may list a link this one does
// not. The notice Save gives when this desk's local settings do not list it
// (`backOfficeLinks`, any letter case); nothing for an empty or listed name.
std::optional<QString> UnknownLinkNotice(const ParameterTexts& texts, const QStringList& backOfficeLinks);

// Checks the texts, then writes the 32 columns in one statement inside one
// transaction; an empty text stores NULL, a number is rounded to its
// column's scale. Throws DbError when anything is refused or fails: the
// stored row is then as it was.
void SaveParameterTexts(Con3& con, const ParameterTexts& texts);

} // namespace masters
