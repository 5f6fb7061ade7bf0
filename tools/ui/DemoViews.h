#pragma once

// The views of qv-ui's demonstration screen: a label, a card drawn with a gradient,
// a shadow and outlined text, and a picture made in an image context. Layout files
// name them; their text comes from the layout's "properties".

#include "platform/ui/GLSceneView.h"
#include "platform/ui/View.h"

#include <string>

class DemoLabel : public platform::View {
    QV_DECLARE_CLASS(DemoLabel)
public:
    const std::string& text() const { return m_text; }
    void setText(std::string text);
    void drawRect(const platform::Rect& rect) override;

private:
    std::string m_text;
};

class DemoCard : public platform::View {
    QV_DECLARE_CLASS(DemoCard)
public:
    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    void drawRect(const platform::Rect& rect) override;

private:
    std::string m_title;
};

class DemoPicture : public platform::View {
    QV_DECLARE_CLASS(DemoPicture)
public:
    void drawRect(const platform::Rect& rect) override;
};

// The GL scene under the views: a sky and a turning square, drawn with GLES 1.
class DemoScene : public platform::GLScene {
public:
    void setTime(double time) { m_time = time; }
    void drawSceneInViewport(platform::GLSceneView& view, int32_t x, int32_t y, int32_t width, int32_t height) override;

private:
    double m_time = 0;
};

void registerDemoViews();
