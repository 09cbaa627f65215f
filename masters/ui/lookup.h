#pragma once
#include "masters/lookups.h"

#include <QDialog>
#include <QString>
#include <functional>

class CapsLineEdit;
class Con3;
class GridModel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace masters::ui {

// What a lookup hands over, as its public variables. A caller keeps one set
// for each lookup it offers: the results stay from one showing to the next
// until a pick sets them again (only the client list's close button clears
// one), so a caller that must tell "nothing picked" from an earlier pick
// clears the result before showing the lookup.
struct LookupVariables {
    // conthelp's inputs: only this exchange's contracts, and only those
    // expiring on or after this dd-mm-yyyy date; empty limits nothing.
    QString v_exch;
    QString v_expdate; // also inshelp's result: the picked expiry, dd-mm-yyyy

    QString v_client; // clienthelp: the picked code; "" after its close button
    QString v_clname; // clienthelp: the picked name
    QString v_cont;   // conthelp: the picked contract name
    QString V_symbol; // inshelp, symbolhelp: the picked symbol
    QString v_brcode; // BRHELP: the picked branch code
};

// The search-and-pick lookups: one form, five configurations. A search box
// over a list read once; every change of the text narrows the list to the
// rows whose search column begins with it (letter case counts). A pick sets
// the variables and closes the form.
//   clienthelp  "Client List"      clients by name; pick: a click in the blank first column
//   conthelp    "Contract Help"    contract names from the symbol on; pick: double-click or Enter
//   inshelp     "Instrument Help"  instruments by symbol; pick: a click in the blank first column
//   BRHELP      "Branch List"      branches by code; pick: a click in the blank first column
//   symbolhelp  "Symbol Help"      symbols; pick: double-click or Enter; no close button
class Lookup : public QDialog {
    Q_OBJECT
public:
    enum class Form { clienthelp, conthelp, inshelp, BRHELP, symbolhelp };

    // Reads the list (conthelp within vars.v_exch and vars.v_expdate).
    // Throws DbError when it cannot.
    Lookup(Form form, Con3& con, LookupVariables& vars, QWidget* parent = nullptr);
    // The same with variables of its own (a lookup opened by its name).
    Lookup(Form form, Con3& con, QWidget* parent = nullptr);
    ~Lookup() override;

    static QString formName(Form form);
    Form form() const { return m_form; }
    const LookupVariables& variables() const { return *m_vars; }
    bool picked() const { return m_picked; }

    // Handlers, public so that tests and callers can run them. Rows and
    // columns are the list's, from 0.
    void Text1_Change();
    void Grid1_Click(int row, int column);
    void Grid1_DblClick(int row);
    void Command1_Click(); // the close button

    CapsLineEdit* Text1;
    QTableView* Grid1;
    GridModel* list;
    QPushButton* Command1; // none on symbolhelp

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(Con3& con);
    void pick(int row);

    Form m_form;
    LookupVariables m_ownVars;
    LookupVariables* m_vars;
    masters::LookupList m_source;
    bool m_picked = false;
};

// Shows the lookup modally over `parent`: true when a row was picked (the
// results are in `vars`). A list that cannot be read is reported in the
// error box, and false returned.
bool showLookup(Lookup::Form form, Con3& con, LookupVariables& vars, QWidget* parent);

// The value a pick hands to the box that opened the lookup: the client
// code, the contract name, the symbol or the branch code.
QString pickedValue(Lookup::Form form, const LookupVariables& vars);

// F3 pressed in `box` opens the lookup: `prepare` runs first (set the
// inputs, clear a result), and after a pick the picked value goes into the
// box and `picked` runs. The binding lives as long as the box.
void openWithF3(QLineEdit* box, Lookup::Form form, Con3& con, LookupVariables& vars,
                std::function<void()> prepare = {}, std::function<void()> picked = {});

} // namespace masters::ui
