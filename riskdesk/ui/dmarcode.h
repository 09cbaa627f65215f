#pragma once
#include <QDialog>
#include <QStringList>

class QTableWidget;

// "Missing Contracts": the contracts a trade file names that the contract
// master lacks, one per row, for the user to read before importing the master.
class Dmarcode : public QDialog {
    Q_OBJECT
public:
    explicit Dmarcode(const QStringList& contracts, QWidget* parent = nullptr);

    QTableWidget* fp;
};
