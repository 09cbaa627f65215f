#pragma once
#include "riskdesk/ui/mainwindow.h"
#include "tests/riskdesk/deskfixture.h"

#include <QApplication>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>

class GridModel;
class QTableView;

// A prepared desk database with rows put straight into the tables the
// display reads, and a started main window over it.
class DisplayTest : public DeskTest {
protected:
    // One row: column name to value (an invalid QVariant for NULL).
    void insertRow(const QString& table, const QVariantMap& values);
    void addSummary(const QString& code, const QVariantMap& figures = {});
    void addClient(const QString& code, const QVariantMap& more = {});

    std::unique_ptr<Main> startMain();

    // Runs `inspect` on the first modal dialog of type T that comes up while
    // `action` runs, then closes it. False when none came up.
    template <class T>
    static bool whileModal(const std::function<void()>& action, const std::function<void(T&)>& inspect)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                poll.stop();
                seen = true;
                inspect(*dialog);
                dialog->reject();
            }
        });
        poll.start();
        action();
        return seen;
    }
};

// The texts a view shows in one column, rows from 1 to `rows` (all rows when 0).
QStringList columnTexts(const QTableView* view, int column, int rows = 0);
// A heading of a view's model (columns from 1).
QString viewHeading(const QTableView* view, int column);
