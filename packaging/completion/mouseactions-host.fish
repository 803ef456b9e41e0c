# fish completion for mouseactions-host. The Qt and X options come before -e; everything after
# -e is the program's, completed as its own command line.

# The words after -e, if the command line has one that is no option's value.
function __mouseactions_host_program
    set -l with_value --plugin --features --settings --screenshot --command -T --title \
        --working-directory --macro -display -geometry -session -name -class -title -platform \
        -platformpluginpath -platformtheme -plugin -style -stylesheet -qwindowgeometry \
        -qwindowtitle -qwindowicon -icon -visual
    set -l words (commandline -opc)
    set -e words[1]
    while set -q words[1]
        if test "$words[1]" = -e
            set -e words[1]
            printf '%s\n' $words
            return 0
        end
        if contains -- $words[1] $with_value
            set -e words[1]
        end
        set -e words[1]
    end
    return 1
end

function __mouseactions_host_in_program
    __mouseactions_host_program >/dev/null
end

function __mouseactions_host_complete_program
    __fish_complete_subcommand --commandline (__mouseactions_host_program) (commandline -ct)
end

set -l c complete -c mouseactions-host -n 'not __mouseactions_host_in_program'
complete -c mouseactions-host -f
complete -c mouseactions-host -n __mouseactions_host_in_program -x -a '(__mouseactions_host_complete_program)'

$c -s h -l help -d 'Show the help'
$c -l help-all -d 'Show the help with the Qt and X options'
$c -s v -l version -d 'Show the version'
$c -l plugin -r -F -d 'Load the plugin module from this path'
$c -l features -x -d 'Feature flags the window reports to the tool'
$c -l settings -r -F -d 'Keep the settings in this file'
$c -l list -d 'Print the current bindings and exit'
$c -l screenshot -x -a '(__fish_complete_directories)' -d 'Save the window and dialog as PNG files'
$c -l command -x -d 'Run this text with /bin/sh -c instead of the shell'
$c -s T -l title -x -d 'The window title until the program sets one'
$c -l working-directory -x -a '(__fish_complete_directories)' -d 'Start the program in this folder'
$c -s l -l login -d 'Run the shell as a login shell'
$c -l hold -d 'Keep the window open when its program ends'
$c -l exit-with-command -d 'Close the window when its program ends (the default)'
$c -l macro -x -d 'What the Macro action types'
$c -l show-log -d 'Show the log of what the actions send to the program'
$c -l verbose -d "Show the plugin's debug messages"
$c -s e -x -a '(__fish_complete_command)' -d 'Run this program, found in PATH, instead of the shell'

$c -o display -x -d 'The X display to open'
$c -o geometry -x -d 'The first size in columns and rows (COLSxROWS+X+Y)'
$c -o session -x -d 'The session to restore'
$c -o name -x -d "The instance name of the window's WM_CLASS"
$c -o class -x -d "The class name of the window's WM_CLASS"
$c -o title -x -d 'As --title'
$c -o platform -x -a 'xcb wayland offscreen minimal vnc eglfs linuxfb' -d "Qt's platform plugin"
$c -o platformpluginpath -x -a '(__fish_complete_directories)' -d 'Where Qt looks for platform plugins'
$c -o platformtheme -x -d "Qt's platform theme"
$c -o plugin -x -d 'A Qt input plugin'
$c -o style -x -d "Qt's widget style"
$c -o stylesheet -r -F -d "Qt's style sheet"
$c -o qwindowgeometry -x -d "Qt's geometry of the first window"
$c -o qwindowtitle -x -d "Qt's title of the first window"
$c -o qwindowicon -r -F -d "Qt's icon of the first window"
$c -o icon -r -F -d "Qt's icon of the first window"
$c -o visual -x -d 'The X visual'
$c -o reverse -d 'Lay the widgets out right to left'
$c -o nograb -d 'Never grab the mouse or the keyboard'
$c -o dograb -d 'Grab the mouse and the keyboard even under a debugger'
