import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Dialogs

// The profile of a channel: the header, join or leave, the id with its share actions, the
// author, category, language and description, then the posts with links.
Rectangle {
    id: screen
    required property ChannelProfileConnector connector
    readonly property ChannelProfileState profile: connector.profile
    readonly property real inset: width * 0.1

    objectName: "channelProfile"
    color: Theme.scaffoldBackground

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.height + 20
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: page
            x: screen.inset
            width: flick.width - 2 * screen.inset
            Item { width: 1; height: 56 }
            ProfileHeader {
                header: screen.profile.header
                info: screen.profile.info
                windowHeight: screen.height
            }
            ProfileCard {
                objectName: "row_main"
                visible: !screen.profile.own && screen.profile.existing
                isFirst: true
                isLast: true
                hasFreeSpace: true
                Loader {
                    width: parent.width
                    sourceComponent: screen.profile.subscribed ? leaveButton : joinButton
                }
            }
            ProfileCard {
                objectName: "row_id"
                isFirst: true
                isLast: true
                hasFreeSpace: true
                TitledItem {
                    title: Texts.vantreluxIdLabel
                    text: screen.profile.visualId
                    isCopyable: screen.profile.existing
                    tapHandler: () => screen.profile.copyId()
                    actions: screen.profile.showsShare
                             ? [{ icon: "arrow_up_square_24", onTap: () => screen.profile.copyLink() },
                                { icon: "share_24", onTap: () => screen.profile.share() }]
                             : []
                }
            }
            ProfileCard {
                objectName: "row_author"
                isFirst: true
                TitledItem {
                    title: Texts.channelInfoAuthor
                    text: screen.profile.authorAlias
                }
            }
            ProfileCard {
                objectName: "row_category"
                SelectableTitledItem {
                    title: Texts.category
                    value: screen.profile.categoryTitle
                    showArrow: screen.profile.editable
                    tapHandler: screen.profile.editable ? () => screen.profile.chooseCategory() : null
                }
            }
            ProfileCard {
                objectName: "row_language"
                isLast: !screen.profile.showsDescription
                hasFreeSpace: isLast
                SelectableTitledItem {
                    title: Texts.language
                    value: screen.profile.languageTitle
                    showArrow: screen.profile.editable
                    tapHandler: screen.profile.editable ? () => screen.profile.chooseLanguage() : null
                }
            }
            ProfileCard {
                objectName: "row_description"
                visible: screen.profile.showsDescription
                isLast: true
                hasFreeSpace: true
                TitledItem {
                    visible: !screen.profile.editingDescription
                    title: Texts.channelInfoDescription
                    text: screen.profile.description
                    tapHandler: screen.profile.editable
                                ? () => screen.profile.toggleDescriptionEditing(undefined) : null
                }
                Item {
                    visible: screen.profile.editingDescription
                    width: parent.width
                    height: Math.max(44, descriptionInput.implicitHeight + 12)
                    TextEdit {
                        id: descriptionInput
                        objectName: "descriptionInput"
                        anchors.left: parent.left
                        anchors.right: descriptionCheck.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: screen.profile.descriptionText
                        wrapMode: TextEdit.Wrap
                        font: Theme.textTheme.bodyLarge.font
                        color: Theme.textTheme.bodyLarge.color
                        onTextChanged: if (text !== screen.profile.descriptionText)
                                           screen.profile.setDescriptionText(text)
                        onVisibleChanged: if (visible) forceActiveFocus()
                    }
                    ToolbarButton {
                        id: descriptionCheck
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        asset: "check_24"
                        circle: true
                        contentInset: 5
                        tapHandler: () => screen.profile.toggleDescriptionEditing(false)
                    }
                }
            }
            Item { width: 1; height: 10 }
            ProfileCard {
                objectName: "linksTab"
                isFirst: true
                isLast: true
                Column {
                    width: parent.width
                    Text {
                        text: Texts.profileTabTitleLinks
                        textFormat: Text.PlainText
                        font: Theme.textTheme.titleSmall.font
                        color: Theme.navigationSelected
                        bottomPadding: 8
                    }
                    Text {
                        visible: screen.profile.links.length === 0
                        text: Texts.noResults
                        textFormat: Text.PlainText
                        font: Theme.textTheme.bodyLarge.font
                        color: Theme.textTheme.bodyLarge.color
                    }
                    Repeater {
                        model: screen.profile.links
                        delegate: Text {
                            required property string modelData
                            width: parent.width
                            text: modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            font: Theme.textTheme.bodyMedium.font
                            color: Theme.textTheme.bodyMedium.color
                            bottomPadding: 6
                        }
                    }
                }
            }
        }
    }

    Appbar {
        objectName: "profileAppbar"
        leadingHandler: () => screen.connector.close()
        actions: [{ component: editButton }]
    }

    Component {
        id: editButton
        ContextMenu {
            objectName: "editMenu"
            opacity: screen.profile.topButtons.length > 0 ? 1 : 0
            openOnPrimaryPress: true
            keyboardOpens: true
            animated: true
            beforeOpen: () => screen.profile.topButtons.length > 0
            entryBuilder: () => screen.profile.topButtons.map(group => group.map(c => ({
                key: c.command,
                icon: c.icon,
                title: c.title,
                onTap: () => screen.profile.runTopCommand(c.command),
                onLongTap: c.command === "delete" ? () => screen.profile.deleteChannel(true)
                                                  : undefined
            })))
            Item {
                width: 44
                height: 44
                Icon {
                    anchors.centerIn: parent
                    name: "edit_24"
                }
            }
        }
    }
    Component {
        id: joinButton
        ColoredButton {
            objectName: "joinButton"
            text: Texts.subscribe
            asset: "bell_24"
            pressHandler: () => screen.profile.runMain()
        }
    }
    Component {
        id: leaveButton
        ColoredNonAccentButton {
            objectName: "leaveChannelButton"
            text: Texts.unsubscribe
            asset: "bell_crossed_24"
            pressHandler: () => screen.profile.runMain()
        }
    }
}
