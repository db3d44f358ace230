// placeholder until the real code lands
