#pragma once
// The station settings: one member per line of Talvo.cfg, in file order.
// Reading and writing the file are pure functions in the main window's
// settings-file module; everything else reads these members by name.

#include <QString>
#include <QtGlobal>

struct SettingsRecord {
    QString OwnCallsign;            //  1
    QString PttPort;                //  2 (the modem's push-to-talk port)
    QString TxServerAddress;        //  3
    QString TxServerUser;           //  4
    QString TxServerPassword;       //  5 protected
    QString TxServerUrl;            //  6
    QString OperatorName;           //  7
    QString DigiSitesAddress;       //  8
    QString DigiSitesUser;          //  9
    QString DigiSitesPassword;      // 10 protected
    QString DigiSitesFolder;        // 11
    qint16 TxModLevel = 50;         // 12 (a new station starts at half level)
    qint32 CQTextColor = 0;         // 13
    qint16 Setting14 = 0;           // 14
    qint32 BackgroundColor = 0;     // 15
    QString PanelSide;              // 16
    QString CurrentFrequency;       // 17
    qint16 DigiSitesUploadOn = 0;   // 18
    float WindowLeft = 0;           // 19 (twips)
    float WindowTop = 0;            // 20 (twips)
    qint16 OnAirOrder = 0;          // 21
    QString LastSaveFolder;         // 22
    QString LastPictureFolder;      // 23
    QString LastCQImageFolder;      // 24
    float GuiScale = 1.0f;          // 25
    QString LanguageName;           // 26
    bool CwIdOn = false;            // 27
    bool DigiSitesUsersList = false;// 28
    qint16 SoundOkOn = 0;           // 29
    qint16 SoundFailedOn = 0;       // 30
    QString CQFontName;             // 31
    bool CQFontBold = false;        // 32
    bool CQFontItalic = false;      // 33
    float Setting34 = 0;            // 34
    QString RxArchiveFolder;        // 35
    qint16 RxArchiveOn = 0;         // 36
    QString RxArchiveLimit;         // 37
    qint32 CQShadowColor = 0;       // 38
    qint32 TextColor = 0;           // 39
    QString Latitude;               // 40
    QString Longitude;              // 41
    qint16 SoundInDevice = -1;      // 42 (-1: the system's default device)
    qint16 SoundOutDevice = -1;     // 43
    float OverlayShadowFactor = 0;  // 44
    QString OverlayFont;            // 45
    bool ShowHelpMessages = true;   // 46
    bool MaskPasswords = false;     // 47
    qint32 OverlayBorderColor = 0;  // 48
    qint32 QslBackColor = 0;        // 49
    qint32 QslTextColor = 0;        // 50
    qint32 QslLineColor = 0;        // 51
    bool RepeaterToneOn = false;    // 52
    bool ShowFrequency = false;     // 53
    bool VideoMuted = false;        // 54
    QString TxTextFont;             // 55 (RxTextFont is set to the same text)
    QString RxTextFont;
    bool UseSenderFont = false;     // 56
    QString VoiceSettings;          // 57, composed from the four speech values
    qint16 SpeechOn = 0;
    qint16 GreetingOn = 0;
    qint16 VoiceIndex = 0;
    qint16 SpeechVolume = 0;
    qint16 SelectedCQSlot = 0;      // 58
    qint16 Selected73Slot = 0;      // 59
    qint16 CQTextEffect = -1;       // 60
};
