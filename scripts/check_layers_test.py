#!/usr/bin/env python3
"""Checks the layer checker on a small tree of its own: each planted include
either passes or is reported, as the layer order says."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402


class LayerOrder(unittest.TestCase):
    CASES = [
        # (file, the include it carries, reported)
        ("core/utils/clock.h", "core/models/app_settings.h", False),
        ("core/utils/clock.h", "state/app_state.h", True),
        ("ai/model_config.cpp", "updates/update_config.h", True),
        ("desktop/tray_service.cpp", "state/app_state.h", False),
        ("ui/widgets/toggle_switch.cpp", "ui/theme/app_theme.h", False),
        ("ui/theme/app_theme.cpp", "ui/widgets/toggle_switch.h", True),
        ("ui/models/navigator_list_model.cpp", "ui/editor/full_window_controller.h", True),
        ("ui/editor/full_window_screen.cpp", "ui/palette/palette_controller.h", True),
        ("ui/palette/command_palette_view.cpp", "ui/dialogs/open_dialogs.h", False),
        ("ui/shell/root_window.cpp", "ui/editor/full_window_screen.h", False),
        ("state/app_state.cpp", "platform/x11/x11_keystroke_simulator.h", True),
        ("platform/keystroke_simulator.cpp", "platform/windows/win32_input_port.h", True),
        ("platform/x11/x11_hotkey_factory.cpp", "platform/x11/x11_global_hotkey.h", False),
        ("desktop/capture_flow.cpp", "platform/x11/x11_keystroke_target.h", False),
    ]

    def test_each_planted_include(self):
        for relative, included, reported in self.CASES:
            with self.subTest(file=relative, include=included), tempfile.TemporaryDirectory() as src:
                path = os.path.join(src, relative)
                os.makedirs(os.path.dirname(path))
                with open(path, "w", encoding="utf-8") as handle:
                    handle.write(f'#include "{included}"\n')
                found = check_layers.violations(src)
                self.assertEqual(bool(found), reported, found)
                if reported:
                    self.assertIn(f"{relative}:1:", found[0])

    def test_a_file_outside_the_known_folders_is_reported(self):
        with tempfile.TemporaryDirectory() as src:
            os.makedirs(os.path.join(src, "ui", "gadgets"))
            with open(os.path.join(src, "ui", "gadgets", "dial.cpp"), "w", encoding="utf-8") as handle:
                handle.write("int x;\n")
            found = check_layers.violations(src)
            self.assertEqual(len(found), 1)
            self.assertIn("not inside a known ui folder", found[0])


if __name__ == "__main__":
    unittest.main()
