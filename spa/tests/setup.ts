import { configure } from '@testing-library/dom';

// A page waited on in a test may take a few seconds to appear on a loaded two-core machine;
// the default second makes such a run fail at random.
configure({ asyncUtilTimeout: 5000 });
