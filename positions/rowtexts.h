#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class BulkInserter;

namespace positions {

// The UTF-8 of a row's texts for the bulk inserter, which may bind them
// without a copy until the row ends: one buffer per column, kept from row to
// row, so that a plain ASCII code costs no allocation, and a column holding
// the same text as in the row before is not converted again.
class RowTexts {
public:
    explicit RowTexts(int columns) : m_buffers(columns), m_texts(columns) {}

    // Adds the text of `column` to the row, an empty one as NULL.
    void add(BulkInserter& row, int column, const QString& text);

private:
    QList<QByteArray> m_buffers;
    QList<QString> m_texts; // what each buffer holds
};

} // namespace positions
