#pragma once
#include <QString>

// Some firms' desks behave differently, told apart by how their company name
// begins. Worked out once from the name as stored, case-sensitively; every
// screen asks this value instead of testing the name itself.
struct Edition {
    bool ydk = false;          // "YDK..."
    bool ydkPortfolio = false; // upper-cased name begins "YDK PORTFOLIO"
    bool keldan = false;       // "KELDAN..."
    bool muro = false;         // "MURO..."
    bool zerv = false;         // "ZERV..."
    bool dashZerv = false;     // "-ZERV..."
    bool gorla = false;        // "GORLA..."
    bool edK = false;          // "ED K..."
    bool dov = false;          // "DOV..." (a "DOVR..." name is both)
    bool dovr = false;         // "DOVR..."

    static Edition fromCompanyName(const QString& companyName);
};
