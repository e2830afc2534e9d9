#pragma once
// Shared by the stage dialog tests: a model with one stage set up as a test needs
// it, the operator that answers questions, and helpers that act as the operator
// does (dragging a scroll bar, answering a nested modal dialog).

#include "ScriptedOperator.h"

#include "config/ConfigurationTable.h"
#include "ui/dialogs/ValueScrollBar.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vx::test {

// A model after New, with configuration `configuration` current and stage
// `stage` of type `type` (its type defaults applied).
inline std::unique_ptr<Model> modelWithStage(int configuration, int stage, int16_t type, int16_t stageMode = 0)
{
    auto model = std::make_unique<Model>();
    ResetAllConfigurations(*model);
    for (int s = 1; s <= 2; ++s)
        model->table.at(configuration, s).StageMode = stageMode;
    model->table.at(configuration, stage).FilterType = type;
    NormaliseStage(model->table, configuration, 1);
    NormaliseStage(model->table, configuration, 2);
    ApplyTypeDefaults(model->table, configuration, stage);
    model->settings.CurrentConfiguration = static_cast<int16_t>(configuration);
    model->settings.CurrentStage = static_cast<int16_t>(stage);
    return model;
}

// Drags a scroll bar's handle to where it shows `value` and lets go.
inline void dragTo(ValueScrollBar* bar, int value)
{
    const int position = bar->isReversed() ? bar->valueMinimum() + bar->valueMaximum() - value : value;
    bar->setSliderDown(true);
    bar->setSliderPosition(position);
    bar->setSliderDown(false);
}

inline void dragTo(QAbstractSlider* slider, int value)
{
    slider->setSliderDown(true);
    slider->setSliderPosition(value);
    slider->setSliderDown(false);
}

// Runs `action` on the modal dialog of type T as soon as it is shown (a nested
// exec()). The test's CTest timeout ends a run where it never appears.
template <typename T>
void whenModal(std::function<void(T*)> action)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, action] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

}  // namespace vx::test
