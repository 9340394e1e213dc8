#include "ui/editor_binding.h"

#include "ui/konf_we_page.h"
#include "ui/konf_wyj_page.h"
#include "ui/opcje_inter_page.h"
#include "ui/ustawienia_rej_page.h"

#include "model/value_scaling.h"

#include <QRegularExpressionValidator>

namespace pravik {

namespace {

struct NumberControl {
    NumberField field;
    MaskedEdit* Ui::KonfWe::*edit;
};

constexpr NumberControl NumberControls[] = {
    {NumberField::KanalLow, &Ui::KonfWe::KanalLow},     {NumberField::KanalHigh, &Ui::KonfWe::KanalHigh},
    {NumberField::Threshold1, &Ui::KonfWe::Threshold1}, {NumberField::Hysteresis1, &Ui::KonfWe::Hysteresis1},
    {NumberField::Threshold2, &Ui::KonfWe::Threshold2}, {NumberField::Hysteresis2, &Ui::KonfWe::Hysteresis2},
    {NumberField::ExtHigh, &Ui::KonfWe::ExtHigh},       {NumberField::ExtLowBias, &Ui::KonfWe::ExtLowBias},
};

// Names and units are stored as Latin-1 bytes: a character beyond them is
// refused as it is typed instead of reaching the device as '?'.
void AcceptLatin1Only(QLineEdit* edit)
{
    static const QRegularExpression Latin1(QStringLiteral("[\\x{20}-\\x{7E}\\x{A0}-\\x{FF}]*"));
    edit->setValidator(new QRegularExpressionValidator(Latin1, edit));
}

}  // namespace

EditorBinding::EditorBinding(ConfigImage& image, const EditorPages& pages, EditorPrompts prompts,
                             const MaskedEdit::Reporter& reportError, QObject* parent)
    : QObject(parent), m_image(image), m_editor(image, m_fields, m_pages, std::move(prompts)),
      m_controls(pages), m_widgets(pages)
{
    for (MaskedEdit* edit : m_widgets.maskedEdits())
        edit->setReporter(reportError);
    AcceptLatin1Only(pages.inputs.m_ui.NazwaKanalu);
    AcceptLatin1Only(pages.inputs.m_ui.Jednostka);
    // The fields' start state (masks, texts, labels) is the controls' too.
    m_widgets.show(m_fields, m_pages);
    connectHandlers();
}

template <typename Rule> void EditorBinding::run(Rule&& rule)
{
    // A rule that asks a question waits in the question box; nothing of
    // the window runs a second rule meanwhile, but should one come, it
    // works on the fields the first one read.
    if (m_depth++ == 0)
        m_widgets.read(m_fields, m_pages);
    rule();
    if (--m_depth > 0)
        return;
    m_showing = true;
    m_widgets.show(m_fields, m_pages);
    m_showing = false;
}

void EditorBinding::connectHandlers()
{
    KonfWePage& inputs = m_controls.inputs;
    const auto handler = [this](auto rule) {
        return [this, rule] {
            if (!m_showing)
                run([this, rule] { (m_editor.*rule)(); });
        };
    };
    connect(&inputs, &KonfWePage::configurationModeClicked, this, handler(&ChannelEditor::SposobKonfClick));
    connect(inputs.m_ui.NrKanalu, &QSpinBox::valueChanged, this, handler(&ChannelEditor::NrKanaluChange));
    connect(&m_controls.recording, &UstawieniaRejPage::recordingBoxChanged, this,
            handler(&ChannelEditor::ZmianaAkt));
    // Lists run their handlers when the user picks an item.
    connect(inputs.m_ui.TypWejscia, &QComboBox::activated, this, handler(&ChannelEditor::TypWejsciaChange));
    connect(inputs.m_ui.Przecinek, &QComboBox::activated, this, handler(&ChannelEditor::PrzecinekChange));

    QLineEdit* unit = inputs.m_ui.Jednostka;
    connect(unit, &QLineEdit::textChanged, this, [this, unit] {
        if (m_showing)
            return;
        run([this] { m_editor.JednostkaChange(); });
        if (m_editor.jednostkaCaret() >= 0)
            unit->setCursorPosition(m_editor.jednostkaCaret());
    });
    connectNumberFields();
    connectDisplayFields();
}

void EditorBinding::connectNumberFields()
{
    for (const NumberControl& control : NumberControls) {
        const NumberField field = control.field;
        connect(m_controls.inputs.m_ui.*control.edit, &QLineEdit::textChanged, this, [this, field] {
            if (!m_showing)
                run([this, field] { m_editor.NumberChange(field); });
        });
    }
}

void EditorBinding::connectDisplayFields()
{
    // Brightness and contrast go in steps of 5: a value typed in between is
    // rounded down when it is taken (on Enter, on leaving, or by the arrows).
    for (QSpinBox* spin : {m_controls.options.m_ui.Jasnosc, m_controls.options.m_ui.Kontrast}) {
        spin->setKeyboardTracking(false);
        const auto round = [spin] { spin->setValue(RoundedPercent(spin->value())); };
        connect(spin, &QSpinBox::valueChanged, this, round);
        connect(spin, &QSpinBox::editingFinished, this, round);
    }
    // A change of these tells the editor that the field now stands for what
    // it holds (see ChannelEditor::fieldEdited).
    const auto edited = [this] {
        if (!m_showing)
            run([this] { m_editor.fieldEdited(); });
    };
    for (QSpinBox* spin :
         {m_controls.inputs.m_ui.Filtr, m_controls.options.m_ui.Jasnosc, m_controls.options.m_ui.Kontrast})
        connect(spin, &QSpinBox::valueChanged, this, edited);
    for (MaskedEdit* time : m_controls.outputs.timeFields())
        connect(time, &QLineEdit::textChanged, this, edited);
}

void EditorBinding::SposobKonfClick()
{
    run([this] { m_editor.SposobKonfClick(); });
}

void EditorBinding::applyEditor()
{
    run([this] { m_editor.ApplyEditor(m_image.currentChannel()); });
}

void EditorBinding::inputTypeChanged()
{
    run([this] { m_editor.ApplyInputType(); });
}

void EditorBinding::kindSelected()
{
    run([this] { m_editor.kindSelected(); });
}

void EditorBinding::RefreshChannelBoxes()
{
    run([this] { m_editor.RefreshChannelBoxes(); });
}

void EditorBinding::repaintWindow()
{
    m_controls.inputs.window()->repaint();
}

void EditorBinding::showDeviceSettings(const ConfigImage& /*image*/)
{
    run([this] { m_editor.showDeviceSettings(); });
}

void EditorBinding::showChannelAndSnapshot()
{
    run([this] { m_editor.showChannelAndSnapshot(); });
}

void EditorBinding::configurationRead()
{
    run([this] { m_editor.configurationRead(); });
}

void EditorBinding::outputTimesRead(bool fourDigits)
{
    run([this, fourDigits] { m_editor.outputTimesRead(fourDigits); });
}

void EditorBinding::showOutputTimeHints()
{
    run([this] { m_pages.outputTimeHints = true; });
}

void EditorBinding::retranslate()
{
    run([] {});
}

}  // namespace pravik
