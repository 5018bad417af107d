/*
 * Makes a picture, with an optional caption, act as a push button. The inner label sinks its frame
 * while the left mouse button is held and emits clicked on release. ImageButton passes that click
 * on as its own clicked.
 */
#include "importsetup/imagebutton.h"

#include <QMouseEvent>
#include <QVBoxLayout>

PrivateImgBtnLbl::PrivateImgBtnLbl(QWidget* parent) : QLabel(parent) {}

void PrivateImgBtnLbl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QLabel::mousePressEvent(event);
}

void PrivateImgBtnLbl::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    setFrameStyle(QFrame::NoFrame | QFrame::Sunken);
    Q_EMIT clicked();
}

ImageButton::ImageButton(const QPixmap& picture, const QString& caption, int margin, QWidget* parent)
    : QWidget(parent), m_picture(new PrivateImgBtnLbl(this)), m_margin(margin)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    m_picture->setPixmap(picture);
    // Scaled contents stretches the pixmap to whatever size setImageSize fixes for the label.
    m_picture->setScaledContents(true);
    layout->addWidget(m_picture, 0, Qt::AlignHCenter);
    if (!caption.isEmpty()) {
        m_caption = new QLabel(caption, this);
        m_caption->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_caption);
    }
    connect(m_picture, &PrivateImgBtnLbl::clicked, this, &ImageButton::clicked);
}

void ImageButton::setImageSize(int w, int h)
{
    m_picture->setFixedSize(w, h);
    // Example: a 32 x 32 picture with margin 4 and a caption 15 pixels high gives a 40 x 55
    // button; without a caption the button is 40 x 40.
    const int captionHeight = m_caption ? m_caption->sizeHint().height() : 0;
    setFixedSize(w + 2 * m_margin, h + 2 * m_margin + captionHeight);
}
