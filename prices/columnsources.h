#pragma once
#include "prices/fieldvalues.h"

#include <QDate>
#include <QStringList>
#include <QVariantList>
#include <vector>

class DelimitedFile;

// Where each column of a row written from a file line comes from: a layout
// is a list of these, read by one routine.
namespace prices {

struct ColumnSource {
    enum Kind {
        AsRead,       // the field's text
        Trimmed,      // without the blanks around it
        TrimmedUpper, // trimmed and upper case
        Number,       // a number, NULL when empty
        NumberOrZero, // a number, 0 when empty
        WholeNumber,  // a whole number, NULL when empty
        Date,         // a date read by `reader`, NULL when empty
        Fixed,        // the text `fixed`
        FixedNumber,  // the number `number`
        Quotient,     // leading number of `field` / leading number of `field2`
        Name,         // the line's contract name
        Expiry,       // the line's expiry date
        OrFF,         // the field's text, "FF" when empty
        StrikeOrZero, // the number of `field`, 0 when `field2` (the call/put) is empty
        Epoch1980,    // the date of the field's seconds from 1980-01-01
    };
    const char* column;
    Kind kind;
    int field = -1;
    int field2 = -1;
    const char* fixed = nullptr;
    double number = 0;
    DateReader reader = nullptr;
};

using ColumnMap = std::vector<ColumnSource>;

QStringList columnsOf(const ColumnMap& map);

// What a line gives besides its fields.
struct LineFacts {
    QString name;
    QDate expiry;
};

QVariantList rowOf(const ColumnMap& map, const DelimitedFile& line, const LineFacts& facts);

// The leading numbers of two fields as a quotient; a denominator of 0 stops
// the import at the line.
double quotientOf(const DelimitedFile& line, int numerator, int denominator);
// Seconds the field begins with, to the nearest whole second.
qint64 secondsOf(const DelimitedFile& line, int field);

} // namespace prices
