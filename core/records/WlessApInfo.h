#pragma once

// Radio state of an access point: radio 1 is 2.4 GHz, radio 2 is 5 GHz.
class WlessApInfo
{
public:
    WlessApInfo() = default;
    WlessApInfo(bool radio1, bool radio2) : m_radio1(radio1), m_radio2(radio2) {}

    bool GetRadio1Enable() const { return m_radio1; }
    bool GetRadio2Enable() const { return m_radio2; }

private:
    bool m_radio1 = false;
    bool m_radio2 = false;
};
