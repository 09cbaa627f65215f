#include "positions/rowtexts.h"

#include "foundation/sqldialect.h"

namespace positions {

void RowTexts::add(BulkInserter& row, int column, const QString& text)
{
    if (text.isEmpty()) {
        row.addNull();
        return;
    }
    QByteArray& buffer = m_buffers[column];
    QString& held = m_texts[column];
    // Texts read from a file are shared copies of one string per distinct
    // value; the one held keeps its data from being reused meanwhile.
    if (text.constData() == held.constData() && text.size() == held.size()) {
        row.addText(buffer);
        return;
    }
    held = text;
    const auto* u = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    buffer.resize(n);
    char* out = buffer.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (u[i] >= 0x80) {
            buffer = text.toUtf8();
            break;
        }
        out[i] = char(u[i]);
    }
    row.addText(buffer);
}

} // namespace positions
