#include "reports/ui/formparts.h"

#include <QPushButton>

namespace reports::ui {

QPushButton* formButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace reports::ui
