#pragma once
#include <QString>
#include <vector>

class Con3;

// CUSTOM_VIEW: the client grid's column list (which CLIENT_SUMM fields, in
// which order, under which heading, shown or not) with each field's width
// and kind; PARAMETER.GRID1_WIDTH: the grid's width.
namespace masters {

// One row of the list as the customise-view screen edits it: the texts of
// FIELDINDEX, FIELDNAME, FIELDNARR and FIELDREQ.
struct CustomViewRow {
    QString index;
    QString name;
    QString heading;
    QString shown;
};

// The rows in FIELDINDEX order. Throws DbError.
std::vector<CustomViewRow> ReadCustomView(Con3& con);

// FIELDWIDTH of every row of that field name, rounded to a whole number of
// characters as the column stores it. Throws DbError.
void StoreFieldWidth(Con3& con, const QString& fieldName, double width);
// PARAMETER.GRID1_WIDTH, in twips. Throws DbError.
void StoreGridWidth(Con3& con, int twips);

// Rewrites CUSTOM_VIEW from the list, all or nothing. Each row keeps the
// width and kind its field name had. A row whose index is not 0 to 99,
// whose field is no CLIENT_SUMM column, whose shown flag is not Y or N or
// whose heading is too long is refused with its row number (from 1) and
// nothing is written. Throws DbError.
void SaveCustomView(Con3& con, const std::vector<CustomViewRow>& rows);

} // namespace masters
