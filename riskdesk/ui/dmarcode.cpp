/*
 * Builds a read-only table with one row for each contract in the list it is given. The texts are
 * copied into items at construction, so a later change to that list does not reach the dialog.
 */
#include "riskdesk/ui/dmarcode.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

Dmarcode::Dmarcode(const QStringList& contracts, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("Dmarcode");
    setWindowTitle("Missing Contracts");
    fp = new QTableWidget(static_cast<int>(contracts.size()), 1, this);
    fp->setObjectName("fp");
    fp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fp->horizontalHeader()->setStretchLastSection(true);
    // The blank heading replaces the column number Qt would otherwise show.
    fp->setHorizontalHeaderLabels({QString()});
    for (int row = 0; row < contracts.size(); ++row)
        fp->setItem(row, 0, new QTableWidgetItem(contracts[row]));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fp);
    resize(360, 300);
}
