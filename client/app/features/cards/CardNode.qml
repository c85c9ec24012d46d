// One node of a card's render tree; containers hold more of these.
import QtQuick
import Plix.App
import "../../components"

Item {
    id: me
    property var node: ({})
    property CardView view
    // Set by a row: a switch there shows only its knob, its label naming it.
    property bool inRow: false
    readonly property var spec: me.node || ({})

    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight

    function tone(name) {
        switch (name) {
        case "secondary": return Theme.textMuted
        case "tertiary": return Qt.rgba(Theme.textMuted.r, Theme.textMuted.g, Theme.textMuted.b, 0.7)
        case "accent": return Theme.accent
        case "danger": return Theme.danger
        default: return Theme.text
        }
    }
    function act(action) {
        if (action && me.view)
            me.view.actionTriggered(action)
    }

    Loader {
        id: content
        width: me.width
        sourceComponent: {
            switch (me.spec.t) {
            case "col":
            case "list":
                return me.spec.surface === "subcard" ? subcard : column
            case "row":
                return me.spec.surface === "subcard" ? subcard : row
            case "text": return text
            case "messageBody": return messageBody
            case "reminderStack": return reminderStack
            case "sticker": return sticker
            case "octo": return octo
            case "avatars": return avatars
            case "thumbnail": return thumbnail
            case "badge": return badge
            case "icon": return icon
            case "switch": return toggle
            case "button": return button
            case "divider": return divider
            default: return null
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: !!me.spec.press
        visible: enabled
        z: -1
        cursorShape: Qt.PointingHandCursor
        onClicked: me.act(me.spec.press)
    }

    Component {
        id: subcard
        Rectangle {
            implicitWidth: inner.implicitWidth + 20
            implicitHeight: inner.implicitHeight + 20
            radius: 12
            color: Theme.surfaceRaised
            border.width: 1
            border.color: Theme.border
            Loader {
                id: inner
                x: 10
                y: 10
                width: parent.width - 20
                sourceComponent: me.spec.t === "row" ? row : column
            }
        }
    }

    Component {
        id: column
        CardColumn {
            nodes: me.spec.children || []
            gap: me.spec.gap || 0
            align: me.spec.align || "start"
            view: me.view
        }
    }

    Component {
        id: row
        CardRow {
            nodes: me.spec.children || []
            gap: me.spec.gap || 0
            align: me.spec.align || "start"
            justify: me.spec.justify || "start"
            wrap: me.spec.wrap === true
            view: me.view
        }
    }

    Component {
        id: text
        Text {
            id: label
            property bool expanded: false
            text: me.spec.value || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: me.spec.lines > 0 && !expanded ? me.spec.lines : 100000
            color: me.tone(me.spec.tone)
            font.family: me.spec.style === "title" || me.spec.style === "display" ? Theme.monoMediumFont : Theme.monoFont
            font.pixelSize: ({ "title": 15, "display": 26, "meta": 12, "mono": 13 })[me.spec.style] || 14
            MouseArea {
                anchors.fill: parent
                enabled: me.spec.expandable === true && (label.truncated || label.expanded)
                onClicked: label.expanded = !label.expanded
            }
        }
    }

    Component {
        id: messageBody
        Text {
            text: me.view && me.view.tree ? me.view.tree.messageText || "" : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: me.spec.previewLines || 6
            color: Theme.text
            font.family: Theme.monoFont
            font.pixelSize: 14
        }
    }

    Component {
        id: reminderStack
        Column {
            spacing: 6
            Repeater {
                model: me.spec.rows || []
                delegate: Rectangle {
                    required property var modelData
                    width: parent ? parent.width : 0
                    height: rowTexts.implicitHeight + 16
                    radius: 10
                    color: Theme.surfaceRaised
                    opacity: modelData.ended || modelData.deleted ? 0.55 : 1
                    Column {
                        id: rowTexts
                        x: 12
                        y: 8
                        width: parent.width - 24
                        spacing: 2
                        Text {
                            width: parent.width
                            text: modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.strikeout: modelData.deleted
                            color: Theme.text
                            font.family: Theme.monoMediumFont
                            font.pixelSize: 14
                        }
                        Text {
                            width: parent.width
                            visible: text.length > 0
                            text: [modelData.timeText, modelData.statusLabel].filter(t => t.length > 0).join(" · ")
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: modelData.paused ? Theme.textMuted : Theme.accent
                            font.family: Theme.monoFont
                            font.pixelSize: 12
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: !!modelData.press
                        cursorShape: Qt.PointingHandCursor
                        onClicked: me.act(modelData.press)
                    }
                }
            }
        }
    }

    Component {
        id: sticker
        Rectangle {
            implicitWidth: stickerRow.implicitWidth + 16
            implicitHeight: 24
            radius: 12
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)
            Row {
                id: stickerRow
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                CardIcon {
                    visible: !!me.spec.icon
                    name: me.spec.icon || ""
                    size: 12
                    tint: Theme.accent
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: me.spec.label || ""
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font.family: Theme.monoMediumFont
                    font.pixelSize: 12
                }
            }
        }
    }

    Component {
        id: octo
        CardOcto {
            clock: me.spec.clock || ""
            clockLabel: me.spec.clockLabel || ""
            hero: me.spec.variant !== "flag"
            state: me.spec.state || "idle"
        }
    }

    Component {
        id: avatars
        Row {
            spacing: -8
            Repeater {
                model: me.spec.personNos || []
                delegate: Avatar {
                    required property var modelData
                    name: modelData
                    size: 24
                    border.width: 2
                    border.color: Theme.surface
                }
            }
        }
    }

    Component {
        id: thumbnail
        Rectangle {
            readonly property string url: me.spec.url || ""
            // The tree holds only https (or loopback http) addresses; checked again here.
            readonly property bool allowed: /^(https:\/\/|http:\/\/(127\.0\.0\.1|localhost)(:[0-9]+)?\/)/.test(url)
            implicitWidth: 72
            implicitHeight: 72
            radius: 10
            clip: true
            color: Theme.field
            Image {
                anchors.fill: parent
                source: parent.allowed ? parent.url : ""
                asynchronous: true
                cache: true
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: 144
                sourceSize.height: 144
            }
            Text {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 4
                visible: text.length > 0
                text: me.spec.badge || ""
                textFormat: Text.PlainText
                color: "white"
                style: Text.Outline
                styleColor: "#80000000"
                font.family: Theme.monoMediumFont
                font.pixelSize: 11
            }
        }
    }

    Component {
        id: badge
        Rectangle {
            readonly property color ink: me.spec.tone === "danger" ? Theme.danger
                                       : me.spec.tone === "accent" ? Theme.accent : Theme.textMuted
            implicitWidth: badgeText.implicitWidth + 14
            implicitHeight: 20
            radius: 10
            color: Qt.rgba(ink.r, ink.g, ink.b, 0.14)
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: me.spec.label || ""
                textFormat: Text.PlainText
                color: parent.ink
                font.family: Theme.monoMediumFont
                font.pixelSize: 11
            }
        }
    }

    Component {
        id: icon
        CardIcon {
            name: me.spec.name || ""
            tint: me.tone(me.spec.tone)
        }
    }

    Component {
        id: toggle
        Item {
            id: toggleItem
            objectName: "cardSwitch"
            readonly property bool on: me.spec.on === true
            readonly property bool live: me.spec.enabled === true
            implicitWidth: me.inRow ? knob.width : switchLabel.implicitWidth + knob.width + 12
            implicitHeight: Math.max(switchLabel.implicitHeight, knob.height)
            opacity: live ? 1 : 0.5
            Accessible.role: Accessible.CheckBox
            Accessible.name: switchLabel.text
            Accessible.checked: on
            Accessible.onToggleAction: if (live) me.act(me.spec.action)
            Text {
                id: switchLabel
                anchors.left: parent.left
                anchors.right: knob.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: me.spec.label || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font.family: Theme.monoFont
                font.pixelSize: 13
                visible: !me.inRow
            }
            Rectangle {
                id: knob
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 26
                radius: 13
                color: parent.on ? Theme.accent : Theme.field
                border.width: parent.on ? 0 : 1
                border.color: Theme.border
                Rectangle {
                    width: 20
                    height: 20
                    radius: 10
                    y: 3
                    x: toggleItem.on ? parent.width - width - 3 : 3
                    color: toggleItem.on ? Theme.onAccent : Theme.textMuted
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: parent.live
                cursorShape: Qt.PointingHandCursor
                onClicked: me.act(me.spec.action)
            }
        }
    }

    Component {
        id: button
        Rectangle {
            objectName: "cardButton"
            readonly property string variant: me.spec.variant || "primary"
            readonly property bool live: me.spec.enabled !== false
            implicitWidth: buttonText.implicitWidth + (variant === "link" ? 0 : 28)
            implicitHeight: variant === "link" ? buttonText.implicitHeight + 4 : 34
            radius: 10
            opacity: live ? 1 : 0.45
            color: variant === "primary" ? (press.pressed ? Theme.accentPressed : Theme.accent)
                 : variant === "subtle" ? Theme.field : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: buttonText.text
            Accessible.onPressAction: if (live) me.act(me.spec.action)
            Text {
                id: buttonText
                anchors.centerIn: parent
                text: me.spec.label || ""
                textFormat: Text.PlainText
                color: parent.variant === "primary" ? Theme.onAccent : Theme.accent
                font.family: Theme.monoMediumFont
                font.pixelSize: 13
                font.underline: parent.variant === "link"
            }
            MouseArea {
                id: press
                anchors.fill: parent
                enabled: parent.live
                cursorShape: Qt.PointingHandCursor
                onClicked: me.act(me.spec.action)
            }
        }
    }

    Component {
        id: divider
        Rectangle {
            implicitHeight: 1
            implicitWidth: 10
            color: Theme.border
        }
    }
}
