/*
 * Shows one configuration's computed response as a plot with text readouts under it. The
 * constructor builds the labels once and fills only the pointer line. Each showConfiguration call
 * then computes the response, keeps it in m_response and derives both the plot's view and the
 * readout texts from that one copy, so they agree. The pointer line is fed separately, by the
 * plot's own signal.
 */
#include "ResponsePanel.h"

#include "ui/rules/ResponseView.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vx {
namespace {

const char kPointerHint[] = "Point at the plot for frequency and level";

QLabel* readout(const QString& name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

}  // namespace

ResponsePanel::ResponsePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ResponsePanel"));
    m_plot = new ResponsePlot(this);
    m_plot->setExtrasPlacement(ResponsePlot::ExtrasPlacement::Beside);
    m_plot->setNoteLines(1);  // a shortfall notice does not move the readouts
    m_plot->setMinimumSize(600, 230);

    m_delay = readout(QStringLiteral("ChainDelayReadout"), this);
    m_pointer = readout(QStringLiteral("PointerReadout"), this);
    m_pointer->setText(QString::fromLatin1(kPointerHint));
    // Object names count stages from 1 while the arrays count from 0: index 0 becomes
    // "Stage1Readout" and "Stage1Edges".
    for (int s = 0; s < kStagesPerConfiguration; ++s) {
        m_stages[s] = readout(QStringLiteral("Stage%1Readout").arg(s + 1), this);
        m_edges[s] = readout(QStringLiteral("Stage%1Edges").arg(s + 1), this);
    }
    m_filters = readout(QStringLiteral("FiltersReadout"), this);
    connect(m_plot, &ResponsePlot::pointerTextChanged, this, [this](const QString& text) {
        // An empty text from the plot brings the hint back, so the line is never blank.
        m_pointer->setText(text.isEmpty() ? QString::fromLatin1(kPointerHint) : QStringLiteral("Pointer: ") + text);
    });

    auto* grid = new QGridLayout;
    grid->setContentsMargins(4, 0, 4, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(1);
    grid->addWidget(m_delay, 0, 0);
    grid->addWidget(m_pointer, 0, 1);
    // Stage indices 0 and 1 are placed by hand, so a larger kStagesPerConfiguration would need
    // further rows here.
    grid->addWidget(m_stages[0], 1, 0);
    grid->addWidget(m_edges[0], 1, 1);
    grid->addWidget(m_stages[1], 2, 0);
    grid->addWidget(m_edges[1], 2, 1);
    grid->addWidget(m_filters, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 2, 4, 4);
    v->setSpacing(4);
    v->addWidget(m_plot, 1);
    v->addLayout(grid);
}

void ResponsePanel::showConfiguration(const ConfigurationTable& table, int configuration)
{
    m_response = m_model.compute(table, configuration);
    m_plot->setView(chainView(m_response));
    const ChainReadouts r = chainReadouts(m_response);
    m_delay->setText(r.delay);
    // The size of r.stages bounds the loop, yet r.edges and both label arrays are indexed with it
    // too, so each must hold at least that many entries.
    for (size_t s = 0; s < r.stages.size(); ++s) {
        m_stages[s]->setText(r.stages[s]);
        m_edges[s]->setText(r.edges[s]);
    }
    m_filters->setText(r.filters);
}

}  // namespace vx
