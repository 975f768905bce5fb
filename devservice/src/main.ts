import { startDevService } from './server.js';

// Local development: `npm start`, port from VANTREL_DEVSERVICE_PORT (default 8787).
const port = Number(process.env.VANTREL_DEVSERVICE_PORT ?? 8787);
const service = await startDevService({ port, databasePath: process.env.VANTREL_DEVSERVICE_DB });
console.log(`Stand-in service listening on ${service.url}`);
