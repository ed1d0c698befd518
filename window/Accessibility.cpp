// SPDX-License-Identifier: GPL-3.0-or-later
#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace Accessibility {
namespace {

constexpr const char* ValueLabelProperty = "zelcalcValueLabel";

// A value label as the screen reader sees it: static text whose value is
// the label's text.
class ValueLabel final : public QAccessibleWidget
{
public:
    explicit ValueLabel(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* Factory(const QString& /*className*/, QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    if (label == nullptr || !label->property(ValueLabelProperty).toBool())
        return nullptr;
    return new ValueLabel(label);
}

} // namespace

void MakeValueLabel(QLabel& label, const QString& name, const QString& description)
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    label.setProperty(ValueLabelProperty, true);
    // The label's plain interface may already be made (setting its text
    // announces it): let the next query make it again, through Factory.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&label))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    Describe(label, name, description);
}

void ValueChanged(QLabel& label)
{
    if (!label.property(ValueLabelProperty).toBool())
        return;
    QAccessibleValueChangeEvent event(&label, label.text());
    QAccessible::updateAccessibility(&event);
}

void Describe(QWidget& control, const QString& name, const QString& description)
{
    control.setAccessibleName(name);
    if (!description.isEmpty())
        control.setAccessibleDescription(description);
}

} // namespace Accessibility
