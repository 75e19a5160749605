// The rig setup companions on the controller: the setup wizard, built when
// the page is mounted. The Setup actions and the first-run welcome open it.

import { RigWizard } from './rig-wizard.js';

export const setupMethods = {
  /** Builds the wizard (`this.wizard`) once; it draws through the controller's view. */
  _mountWizard() {
    this.wizard ??= new RigWizard({ controller: this, view: this.view });
  },
};
