#pragma once
// Shared by the stage dialog tests: a model with one stage set up as a test needs
// it, the operator that answers questions, and dragging a scroll bar as the operator
// does. A nested modal dialog is answered with WhenShown (WindowWatcher.h).

#include "ScriptedOperator.h"
#include "WindowWatcher.h"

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

}  // namespace vx::test
